#pragma once

// A file that is being written, told from one whose writer is gone: the writer
// holds it locked while it writes (on Windows, a file open for writing cannot be
// deleted at all), and the lock goes with the process however it ends, kill -9
// included.

#include <cstdio>
#include <filesystem>

namespace pbo {

// Locks the open file `file` for its writer (Linux: an exclusive flock; Windows:
// nothing to do). False when it cannot be locked.
bool LockWhileWriting(std::FILE* file);

// Removes the file at `path` when no writer holds it; false when one does or it
// cannot be removed.
bool RemoveIfAbandoned(const std::filesystem::path& path);

}  // namespace pbo
