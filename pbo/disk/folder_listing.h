#pragma once

// The names one folder holds, read by the system's own listing. The C library's
// listing on Windows (_wopendir) works on a copy of the path limited to MAX_PATH,
// so it fails in a folder deeper than that; this one goes through SystemPath like
// every other file call.

#include <filesystem>
#include <system_error>
#include <vector>

namespace pbo {

struct FolderItem {
    std::filesystem::path name;  // its file name only
    bool isLink = false;         // a symbolic link (Windows: or a junction)
    bool isFolder = false;       // a folder, or a link to one
};

// The items of `folder` but "." and "..", in the system's order. False with `ec`
// set when the folder cannot be read.
bool ListFolder(const std::filesystem::path& folder, std::vector<FolderItem>& items,
                std::error_code& ec);

}  // namespace pbo
