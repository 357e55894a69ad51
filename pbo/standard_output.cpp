/*
 * Puts stdout into binary mode on Windows, and at the end flushes and checks both the C++ and the
 * C stream, reporting a failed write.
 */
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "file_io.h"
#include "report.h"

namespace pbo {

void UseBinaryStdout() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool FinishStdout() {
    // errno is cleared so that a stale value does not name the cause.
    errno = 0;
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed)
        return true;
    ReportError("standard output", ReasonFromErrno(errno, "write failed"));
    return false;
}

}  // namespace pbo
