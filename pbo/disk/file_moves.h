#pragma once

// A file renamed or removed, failing with the system's own error. On Windows the
// standard library words every failed rename but a denied access as EIO ("Input/
// output error") and a failed removal through the C library's errno, which folds a
// file another process holds into "Permission denied"; these keep the Win32 error
// (std::system_category), which ReasonFromErrorCode (system_error.h) words.

#include <filesystem>
#include <system_error>

namespace pbo {

// Renames the file `from` to `to`, replacing a file there; both in one folder or at
// least on one volume (never copied).
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& ec);

// Removes the file at `path` (a link: the link itself).
void RemoveFile(const std::filesystem::path& path, std::error_code& ec);

#ifdef _WIN32
// The cause of a failed rename onto `target` (a GetLastError value): Windows says
// only "access denied" when another process holds the file being replaced, and
// that is told apart here (ERROR_SHARING_VIOLATION), so the message names it.
unsigned long ReplaceError(unsigned long error, const std::filesystem::path& target);
#endif

}  // namespace pbo
