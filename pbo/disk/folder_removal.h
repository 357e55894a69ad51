#pragma once

// A folder the tool made removed with all it holds, by the tool's own listing
// (disk/folder_listing.h) and through SystemPath, so that it works past Windows'
// 260 characters. A link inside is removed as a name: never entered, what it
// points to untouched.

#include <filesystem>
#include <system_error>

namespace pbo {

// Removes `path` (a file, a link or a folder with everything under it). False
// with `ec` set at the first thing that cannot be removed; a missing `path` is
// no error.
bool RemoveTree(const std::filesystem::path& path, std::error_code& ec);

}  // namespace pbo
