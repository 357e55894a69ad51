#pragma once

// How the tree walkers treat one item of a directory listing. A reparse point that
// is a folder (a junction or a directory symbolic link) leads elsewhere on the
// disk: walking into it would pack, or worse delete, files that are not in the
// tree at all.

#include <windows.h>

#include <string>

#include "win32/unique_handle.h"

namespace kvr {

enum class ItemKind {
    Skip,        // "", "." and ".."
    Folder,      // a real folder: walk into it
    FolderLink,  // a folder reparse point: never walked into
    File,
};

ItemKind ClassifyItem(const WIN32_FIND_DATAA& item);

// Calls visit(path, item, kind) for every item listed in `folder` (no trailing "\"),
// in the listing's order, "." and ".." left out. A folder that cannot be listed
// has no items. The listing shows every kind of item, hidden and system ones
// included.
template <class Visit>
void ForEachFolderItem(const std::string& folder, Visit&& visit) {
    WIN32_FIND_DATAA item;
    win32::FindHandle listing(FindFirstFileA((folder + "\\*.*").c_str(), &item));
    if (!listing.valid())
        return;
    do {
        const ItemKind kind = ClassifyItem(item);
        if (kind != ItemKind::Skip)
            visit(folder + "\\" + item.cFileName, item, kind);
    } while (FindNextFileA(listing.get(), &item));
}

}  // namespace kvr
