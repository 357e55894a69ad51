#pragma once

// Links planted the way a program of the same user could, for the tests of what
// must never follow one. Wine makes no symbolic links of its own, but shows a Unix
// symbolic link inside its drives as a reparse point (a folder's) or as the file it
// points to (a file's); so the link is made on the Unix side, by /bin/ln started
// from the test. Windows-only; works only under Wine.

#include <string>

namespace support {

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPathOf(const std::string& windowsPath);

// Makes a Unix symbolic link at `link` to `target`, both Windows paths; false when
// not under Wine or the link could not be made.
bool MakeUnixSymlink(const std::string& target, const std::string& link);

// Removes a tree from the Unix side (links as links), for cleaning up after a test
// that planted links, which Wine itself cannot remove without touching their targets.
bool RemoveUnixTree(const std::string& windowsPath);

}  // namespace support
