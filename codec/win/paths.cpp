/*
 * Builds and checks the path texts the workers use. Each result is cut to kMaxPath characters, and
 * separators are "\" only. Archive and extraction names come from joining a folder with the last
 * component of another path, with the extension removed or ".pbo" added.
 */
#include "paths.h"

#include <windows.h>

namespace kvr {

std::string CopyPathArgument(const char* text) {
    if (text == nullptr)
        return {};
    // strnlen reads at most 255 bytes, so a text with no terminator within that limit is still
    // bounded.
    return CutPath(std::string(text, strnlen(text, kMaxPath)));
}

std::string CutPath(std::string path) {
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);
    return path;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gives "\" + name, a path from the current drive's root.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

std::string_view LastComponent(std::string_view path) {
    // A ":" counts as a separator as well, so "C:x.pbo" gives "x.pbo".
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view WithoutExtension(std::string_view path) {
    const std::size_t nameStart = path.size() - LastComponent(path).size();
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name is not an extension. For example, "C:\a.b\c" stays whole because the
    // dot comes before the last component starts.
    if (dot == std::string_view::npos || dot < nameStart)
        return path;
    return path.substr(0, dot);
}

std::string ExtractionFolder(std::string_view destination, std::string_view archivePath) {
    if (destination.empty())
        return CutPath(std::string(WithoutExtension(archivePath)));
    // For example, destination "D:\out" with archive "C:\in\data.pbo" gives "D:\out\data".
    return CutPath(JoinPath(destination, WithoutExtension(LastComponent(archivePath))));
}

std::string TargetArchive(std::string_view sourceFolder, std::string_view destination) {
    if (destination.empty())
        return CutPath(std::string(sourceFolder) + ".pbo");
    // For example, source "C:\src" gives "C:\src.pbo" with no destination, or "D:\out\src.pbo"
    // with destination "D:\out".
    return CutPath(JoinPath(destination, LastComponent(sourceFolder)) + ".pbo");
}

bool CreateFolderPath(const std::string& path) {
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    // Each prefix that ends before a "\" is a parent; drive roots and UNC heads
    // simply fail to be created and are passed over.
    for (std::size_t i = 1; i < path.size(); ++i) {
        // For "C:\a\b", the loop passes over "C:" and creates "C:\a" before the last call creates
        // the whole path. Doubled separators give no empty parent.
        if (path[i] == '\\' && path[i - 1] != '\\' && path[i - 1] != ':') {
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        }
    }
    CreateDirectoryA(path.c_str(), nullptr);
    // Success is judged only by whether the folder exists afterwards, because the results of the
    // CreateDirectoryA calls are ignored.
    return FolderExists(path);
}

}  // namespace kvr
