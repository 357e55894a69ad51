/*
 * Renames and removes files. On Windows this goes through Win32 calls, so a failure keeps its
 * GetLastError value in std::system_category; elsewhere it goes through std::filesystem. Each
 * function leaves `ec` clear on success.
 */
#include "disk/file_moves.h"

#include "disk/system_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pbo {

#ifdef _WIN32

unsigned long ReplaceError(unsigned long error, const std::filesystem::path& target) {
    if (error != ERROR_ACCESS_DENIED)
        return error;
    // Opened for deletion with every sharing allowed, the file is refused only
    // when another process holds it without letting it go.
    const HANDLE probe = CreateFileW(
        SystemPath(target).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The probe opens the item named `target` itself, not what a link there leads to. If it opens,
    // nothing holds the file against deletion, so the denial had another cause and is kept as it
    // was.
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return error;
    }
    // Only a sharing violation on the probe replaces the denial; any other probe failure leaves
    // the first error.
    return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : error;
}

void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& ec) {
    ec.clear();
    // MOVEFILE_REPLACE_EXISTING lets the rename go over a file already at `to`; without it an
    // existing target would fail the rename.
    if (!MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        ec.assign(static_cast<int>(ReplaceError(GetLastError(), to)), std::system_category());
}

void RemoveFile(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    if (!DeleteFileW(SystemPath(path).c_str()))
        ec.assign(static_cast<int>(GetLastError()), std::system_category());
}

#else

void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& ec) {
    std::filesystem::rename(SystemPath(from), SystemPath(to), ec);
}

void RemoveFile(const std::filesystem::path& path, std::error_code& ec) {
    std::filesystem::remove(SystemPath(path), ec);
}

#endif

}  // namespace pbo
