/*
 * Answers existence questions through GetFileAttributesA and builds folder chains with
 * CreateDirectoryA, judging success only by what exists afterwards.
 */
#include "win32/folder_ops.h"

#include <windows.h>

namespace win32 {

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderChain(const std::string& path) {
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    // Each prefix that ends before a "\" is a parent.
    for (std::size_t i = 1; i < path.size(); ++i) {
        // A "\" that follows another "\" or a drive's ":" is skipped, so "C:\a\b" tries "C:\a" but
        // never "C:". Failures, such as a parent that already exists, are ignored.
        if (path[i] == '\\' && path[i - 1] != '\\' && path[i - 1] != ':')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    return FolderExists(path);
}

std::string ProgramFolder() {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string path = program;
    // The last "\" is kept. If there is none, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.rfind('\\') + 1);
}

}  // namespace win32
