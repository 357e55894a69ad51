#pragma once

// How the tree walkers treat one item of a directory listing. A reparse point that
// is a folder (a junction or a directory symbolic link) leads elsewhere on the
// disk: walking into it would pack, or worse delete, files that are not in the
// tree at all.

#include <windows.h>

namespace kvr {

enum class ItemKind {
    Skip,        // "", "." and ".."
    Folder,      // a real folder: walk into it
    FolderLink,  // a folder reparse point: never walked into
    File,
};

ItemKind ClassifyItem(const WIN32_FIND_DATAA& item);

}  // namespace kvr
