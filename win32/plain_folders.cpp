#include "win32/plain_folders.h"

#include <windows.h>

namespace win32 {

namespace {

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

FileHandle OpenPlainFolder(const std::string& path) {
    FileHandle folder(CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.valid() || !GetFileInformationByHandle(folder.get(), &info) ||
        !IsPlainFolder(info.dwFileAttributes))
        return FileHandle();
    // Windows answers for the handle, which names the link itself. Wine's handles
    // name what a Unix link points to; only the path's own attributes show the link
    // there. Asked after the open, so that the folder held is the one checked.
    if (!IsPlainFolder(GetFileAttributesA(path.c_str())))
        return FileHandle();
    return folder;
}

bool CreatePlainFolders(const std::string& root, std::string_view relative,
                        std::vector<FileHandle>& held) {
    std::string path = root;
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    FileHandle top = OpenPlainFolder(path);
    if (!top.valid())
        return false;
    held.push_back(std::move(top));
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (end > start) {
            path += '\\';
            path.append(relative.substr(start, end - start));
            // A level that exists already is checked like a new one.
            CreateDirectoryA(path.c_str(), nullptr);
            FileHandle level = OpenPlainFolder(path);
            if (!level.valid())
                return false;
            held.push_back(std::move(level));
        }
        start = end + 1;
    }
    return true;
}

}  // namespace win32
