#include "delete_folder_tree.h"

#include <windows.h>

#include "folder_items.h"
#include "win_handles.h"

namespace kvr {

namespace {

void DeleteContents(const std::string& folder) {
    WIN32_FIND_DATAA item;
    // FindExInfoStandard with no search filter lists every kind of item, hidden and
    // system ones included.
    FindHandle listing(FindFirstFileExA((folder + "\\*.*").c_str(), FindExInfoStandard, &item,
                                        FindExSearchNameMatch, nullptr, 0));
    if (!listing.valid())
        return;
    do {
        const std::string path = folder + "\\" + item.cFileName;
        switch (ClassifyItem(item)) {
            case ItemKind::Skip:
                break;
            case ItemKind::Folder:
                DeleteFolderTree(path);
                break;
            case ItemKind::FolderLink:
                // RemoveDirectory on a link removes the link, not its target's files.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                RemoveDirectoryA(path.c_str());
                break;
            case ItemKind::File:
                if (item.dwFileAttributes != FILE_ATTRIBUTE_ARCHIVE)
                    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
                DeleteFileA(path.c_str());
                break;
        }
    } while (FindNextFileA(listing.get(), &item));
}

}  // namespace

void DeleteFolderTree(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    const bool isLink =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!isLink)
        DeleteContents(folder);
    RemoveDirectoryA(folder.c_str());
}

}  // namespace kvr
