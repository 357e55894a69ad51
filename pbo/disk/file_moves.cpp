#include "disk/file_moves.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pbo {

#ifdef _WIN32

void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& ec) {
    ec.clear();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        ec.assign(static_cast<int>(GetLastError()), std::system_category());
}

void RemoveFile(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    if (!DeleteFileW(path.c_str()))
        ec.assign(static_cast<int>(GetLastError()), std::system_category());
}

#else

void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& ec) {
    std::filesystem::rename(from, to, ec);
}

void RemoveFile(const std::filesystem::path& path, std::error_code& ec) {
    std::filesystem::remove(path, ec);
}

#endif

}  // namespace pbo
