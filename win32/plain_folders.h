#pragma once

// Folders an elevated program writes into: real folders it opened itself, never a
// link, junction or other reparse point standing where a folder is expected.

#include <string>
#include <string_view>
#include <vector>

#include "win32/unique_handle.h"

namespace win32 {

// Opens the folder at `path` itself (never what a link there points to) and keeps
// it only when it is a real folder: not a file, not a reparse point. The handle is
// opened without FILE_SHARE_DELETE, so that while it lives nobody can rename,
// remove or replace the folder. Empty otherwise.
FileHandle OpenPlainFolder(const std::string& path);

// Creates the folders of `relative` ("a\b\c", separators at either end allowed) one
// level at a time below `root`, each with its parent's inherited security, and
// checks `root` and every level with OpenPlainFolder; a level that already exists
// is taken only when it passes that check. The handles of all levels are appended
// to `held`, so that none of them can be swapped while the caller writes below
// them. False at the first level that is missing afterwards or is not a plain
// folder.
bool CreatePlainFolders(const std::string& root, std::string_view relative,
                        std::vector<FileHandle>& held);

}  // namespace win32
