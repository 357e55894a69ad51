/*
 * Reads the system's identity of the file a path reaches: on Windows from a handle opened for
 * attributes only, on Linux from stat. IsFile compares a fresh reading against one taken earlier,
 * so it can tell whether a name still reaches the same file.
 */
#include "disk/file_identity.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
#else
#include <sys/stat.h>
#endif

namespace pbo {

#ifdef _WIN32
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    // Attributes only: no sharing refused to anyone, folders opened too.
    const HANDLE handle = CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    // The handle is closed before the result is looked at, so it is closed when the query fails
    // too.
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The file index comes in two 32-bit halves: the high half is shifted up 32 bits and or-ed
    // with the low one to give the 64-bit id.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
#else
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}
#endif

bool IsFile(const std::filesystem::path& path, const std::optional<FileIdentity>& identity) {
    // An absent `identity` never matches. Neither does a path that can no longer be reached, since
    // its nullopt differs from any present identity.
    return identity && IdentityOf(path) == identity;
}

}  // namespace pbo
