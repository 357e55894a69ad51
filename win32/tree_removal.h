#pragma once

#include <string>

namespace win32 {

// Removes a folder and everything in it for good, reporting nothing. Nothing it
// deletes is reached through a link: a link inside the tree, to a folder or to a
// file, is removed itself and never entered, and so is a link at `folder`. Items
// are listed through the wide API and taken only under their exact ANSI names
// (folder_listing.h); an item whose name has no exact form is left, and so is the
// folder around it. Each item is opened as itself and removed through that handle
// (no_follow.h); an item the system resolves elsewhere when opened (a link on a
// system that follows links even when told not to, as Wine does) is left alone.
// Files whose attributes are not exactly the archive attribute are set to it first
// (clearing read-only, hidden and system); a file that has other names gets its
// attributes back once its name is gone, so that the other names keep theirs.
// Whatever cannot be removed (a file in use) stays, and so do the folders above it.
// A plain file at `folder` is left as it is.
void RemoveTree(const std::string& folder);

}  // namespace win32
