/*
 * Reads a whole file into a byte vector, and writes a byte span over a file. Each failure becomes
 * a reason string, taken from errno or from a fixed fallback text. Both functions clear errno
 * before opening, so a stale value is never reported.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

namespace pbo::cli {

std::string ReasonFromErrno(int error, const char* fallback) {
    return error != 0 ? std::strerror(error) : fallback;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& reason) {
    std::error_code ec;
    // A folder is refused up front with its own reason. An error from this check itself is ignored
    // and left for the open to report.
    if (std::filesystem::is_directory(path, ec)) {
        reason = "is a folder, not a file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = ReasonFromErrno(errno, "cannot open");
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        reason = "cannot tell its size";
        return false;
    }
    // A size that fits in streamoff may still exceed size_t on a 32-bit build, and resizing to it
    // would wrap.
    if (static_cast<std::uintmax_t>(size) > std::numeric_limits<std::size_t>::max()) {
        reason = "too large to hold in memory";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        reason = ReasonFromErrno(errno, "read failed");
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    std::string& reason) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        reason = ReasonFromErrno(errno, "cannot create");
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that only shows at the flush is caught by this
    // check too.
    out.close();
    if (!out) {
        reason = ReasonFromErrno(errno, "write failed");
        return false;
    }
    return true;
}

}  // namespace pbo::cli
