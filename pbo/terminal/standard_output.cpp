#include "terminal/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "disk/file_io.h"
#include "disk/native_names.h"
#include "terminal/report.h"

namespace pbo {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    // A console, not any character device: _isatty() is true for NUL too.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason) {
    // An archive is never typed in: waiting for one would only look like a hang.
    if (IsTerminal(stdin)) {
        reason = "is a terminal; give an archive through a pipe or a redirection";
        return false;
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            if (std::ferror(stdin)) {
                reason = ReasonFromErrno(errno, "read failed");
                return false;
            }
            return true;
        }
    }
}

void UseBinaryStdout() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

namespace {

bool stdoutFailureReported = false;

// Clears what tells why the next write to stdout fails.
void ClearWriteError() {
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
}

// Why the last write to stdout failed: the system's own error where the C library
// kept it (Windows: the write's GetLastError value), else errno's text.
std::string WriteErrorReason() {
#ifdef _WIN32
    if (_doserrno != 0)
        return SystemErrorText(_doserrno);
#endif
    return ReasonFromErrno(errno, "write failed");
}

bool ReportStdoutFailure() {
    if (!stdoutFailureReported)
        ReportError("standard output", WriteErrorReason());
    stdoutFailureReported = true;
    return false;
}

}  // namespace

bool WriteStdout(std::span<const std::uint8_t> bytes) {
    UseBinaryStdout();
    if (stdoutFailureReported)
        return false;
    ClearWriteError();
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size())
        return true;
    return ReportStdoutFailure();
}

bool CopyToStdout(const std::filesystem::path& path, std::string& reason) {
    FileReader in;
    if (!in.open(path, reason))
        return false;
    std::vector<std::uint8_t> piece(1 << 20);
    for (;;) {
        std::size_t got = 0;
        if (!in.read(piece, got, reason))
            return false;
        if (got == 0)
            return true;
        if (!WriteStdout(std::span<const std::uint8_t>(piece).first(got)))
            return false;
    }
}

bool FinishStdout() {
    ClearWriteError();
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed)
        return true;
    return ReportStdoutFailure();
}

}  // namespace pbo
