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

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason) {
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

bool FinishStdout() {
    errno = 0;
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed)
        return true;
    ReportError("standard output", ReasonFromErrno(errno, "write failed"));
    return false;
}

}  // namespace pbo
