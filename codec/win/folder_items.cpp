/*
 * Sorts one listing item into the kinds the tree walkers act on.
 */
#include "win/folder_items.h"

#include <cstring>

namespace kvr {

ItemKind ClassifyItem(const WIN32_FIND_DATAA& item) {
    // Anything without the directory attribute counts as a file, a file reparse point included.
    if (!(item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ItemKind::File;
    const char* name = item.cFileName;
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return ItemKind::Skip;
    if (item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return ItemKind::FolderLink;
    return ItemKind::Folder;
}

}  // namespace kvr
