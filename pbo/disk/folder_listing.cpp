#include "disk/folder_listing.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
#include "win32/unique_handle.h"
#endif

namespace pbo {

#ifdef _WIN32

namespace {

std::error_code ListingError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_DIRECTORY:
            return std::make_error_code(std::errc::not_a_directory);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        default:
            return {static_cast<int>(error), std::system_category()};
    }
}

}  // namespace

bool ListFolder(const std::filesystem::path& folder, std::vector<FolderItem>& items,
                std::error_code& ec) {
    ec.clear();
    items.clear();
    // An empty path is the current folder, as for the C library (not the drive's root).
    const std::wstring pattern =
        SystemPath(folder.empty() ? std::filesystem::path(L".") : folder).native() + L"\\*";
    WIN32_FIND_DATAW found{};
    win32::FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) {
        const DWORD error = GetLastError();
        // A folder with nothing in it, not even "." (a drive's root).
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return true;
        ec = ListingError(error);
        return false;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // A reparse point is a link when it is a symbolic link or a junction, or
        // when the system does not tell its kind (Wine tells none); the others (a
        // cloud file's placeholder, a deduplicated file) are the item itself.
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const DWORD tag = found.dwReserved0;
        const bool link = reparse && (tag == 0 || tag == IO_REPARSE_TAG_SYMLINK ||
                                      tag == IO_REPARSE_TAG_MOUNT_POINT);
        items.push_back({std::filesystem::path(std::wstring(name)), link,
                         (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.get(), &found));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
        ec = ListingError(error);
        return false;
    }
    return true;
}

#else

bool ListFolder(const std::filesystem::path& folder, std::vector<FolderItem>& items,
                std::error_code& ec) {
    items.clear();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ignored;
        items.push_back(
            {it->path().filename(), it->is_symlink(ignored), it->is_directory(ignored)});
    }
    return !ec;
}

#endif

}  // namespace pbo
