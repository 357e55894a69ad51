#pragma once

// Why a system call failed, in the words every message of the tool uses. On
// Windows one table gives the text of each Win32 error a modder meets, the same
// words Linux gives for the same cause where it has them ("No space left on
// device"), and the system's own text for the others. The C library's errno is
// a poor second there: it folds a file held by another process into "Permission
// denied" and knows nothing of a full disk, so the Win32 error it kept
// (_doserrno) is asked first.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace pbo {

// The text of a Win32 error code (GetLastError) on Windows, of an errno value
// elsewhere.
std::string SystemErrorText(unsigned long error);

// The text of an errno value; `fallback` when it is 0.
std::string ReasonFromErrno(int error, const char* fallback);

// The text of an error code from the standard library: the table above for the
// system's own codes, the library's text for errno values.
std::string ReasonFromErrorCode(const std::error_code& error);

// Clears what tells why the next C library call fails: errno, and on Windows the
// Win32 error the library keeps beside it.
void ClearLibraryError();

// Why the last C library call failed: the Win32 error it kept (Windows), else
// errno's text, else `fallback`.
std::string LibraryErrorReason(const char* fallback);

// Why the last C library write of `wanted` bytes to `file` failed: as
// LibraryErrorReason, except that on Windows a volume with less room left than
// that is called full. Wine's C library reports the write that finds the disk
// full as EINVAL and keeps no Win32 error.
std::string WriteErrorReason(const std::filesystem::path& file, std::uintmax_t wanted,
                             const char* fallback);

// Whether an error code of this system says that the reader of a pipe has gone
// (EPIPE; Windows: ERROR_BROKEN_PIPE, ERROR_NO_DATA,
// ERROR_PIPE_NOT_CONNECTED): the output's end, not a
// failure to report.
bool IsClosedPipe(unsigned long error);

}  // namespace pbo
