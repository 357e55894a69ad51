/*
 * Gives each test a fresh directory under the system temporary folder and deletes it with its
 * contents when the TempFolder is destroyed. Deletion walks the tree itself on each platform and
 * ignores failures, so read-only entries are removed and a link is removed without following it
 * into its target.
 */
#include "temp_folder.h"

#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "win32/unique_handle.h"
#endif

namespace support {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';

// A reparse point (a link or junction) is removed itself, never what it points to.
void RemoveWideTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Clearing the attributes first lets read-only files and folders be deleted.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A reparse point is not listed, so RemoveDirectoryW removes the link itself and leaves its
    // target.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW item;
        win32::FindHandle listing(FindFirstFileW((path + L"\\*").c_str(), &item));
        if (listing.valid()) {
            do {
                const std::wstring name = item.cFileName;
                if (name != L"." && name != L"..")
                    RemoveWideTree(path + L"\\" + name);
            } while (FindNextFileW(listing.get(), &item));
        }
    }
    RemoveDirectoryW(path.c_str());
}
#else
constexpr char kSeparator = '/';

// A folder a test made read-only is opened again first.
void RemovePosixTree(const fs::path& path) {
    std::error_code ec;
    // symlink_status reports a link as a link, so a link to a folder is removed by fs::remove
    // instead of being descended.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status))
        return;
    if (fs::is_directory(status)) {
        // Owner permissions are added before listing so that a read-only folder can be entered and
        // emptied.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& item : fs::directory_iterator(path, ec))
            RemovePosixTree(item.path());
    }
    fs::remove(path, ec);
}
#endif

}  // namespace

TempFolder::TempFolder(std::string_view prefix) {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // Tries up to 100 random names; create_directory returns false for a name that exists, so a
    // clash just tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = base / (std::string(prefix) + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(path_, ec))
            return;
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

void RemoveTree(const fs::path& path) {
#ifdef _WIN32
    RemoveWideTree(path.wstring());
#else
    RemovePosixTree(path);
#endif
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::string TempFolder::text(std::string_view relative) const {
    std::string whole = path_.string();
    if (!relative.empty())
        whole.append(1, kSeparator).append(relative);
    return whole;
}

}  // namespace support
