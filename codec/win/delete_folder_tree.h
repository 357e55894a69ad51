#pragma once

// Removing a folder tree without following the links inside it.

#include <string>

namespace kvr {

// Removes a folder and everything in it, reporting nothing. Read-only, hidden and
// system files are made plain first. A folder link (junction or directory symbolic
// link) is removed as a link: what it points to is left alone. Whatever cannot be
// removed stays, and so do the folders above it.
void DeleteFolderTree(const std::string& folder);

}  // namespace kvr
