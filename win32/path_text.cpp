/*
 * Splits and joins path text by characters alone, with ":" counting as a separator like "\". So
 * "C:x.txt" splits into "C:" and "x.txt".
 */
#include "win32/path_text.h"

namespace win32 {

std::string_view LastComponent(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string_view WithoutExtension(std::string_view path) {
    // nameStart is where the last component begins. A dot before it belongs to a folder, so
    // "a.b\c" is returned whole.
    const std::size_t nameStart = path.size() - LastComponent(path).size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return path;
    return path.substr(0, dot);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder still gets a "\": JoinPath("", "x") gives "\x".
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

}  // namespace win32
