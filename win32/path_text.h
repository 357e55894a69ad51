#pragma once

// Path texts with "\" separators, taken apart and put together without touching
// the disk.

#include <string>
#include <string_view>

namespace win32 {

// The last component: everything after the last "\" or ":".
std::string_view LastComponent(std::string_view path);

// The folder part: everything up to and including the last "\" or ":"; empty when
// there is neither.
std::string_view FolderOf(std::string_view path);

// The path without the extension of its last component (from its last "." on).
std::string_view WithoutExtension(std::string_view path);

// `folder` + "\" unless it already ends with one, + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace win32
