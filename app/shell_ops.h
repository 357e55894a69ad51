#pragma once

// The shell's dialogs, message boxes and folder operations, as the patch run uses
// them.

#include <windows.h>

#include <string>

// Thin wrappers over the common file dialog and the message box, and the patch
// run's two folder operations. None shows anything beyond the dialog it is for.

namespace patcher {

// Asks for one archive. `filter` is pairs of NUL-terminated texts ended by one more
// NUL. Returns the chosen full path, or an empty text on cancel or failure.
std::string ChooseArchiveFile(HWND owner, const char* filter);

// OK box, topmost, with the icon resource `iconId` of the owner's module.
int ShowMessageBox(HWND owner, const char* caption, const char* text, int iconId);

// Copies the folder `source` into the existing folder `destination` under its own
// name, merging with a folder of that name already there: each file replaces one
// of its name by a new file. Folder links in either tree are not walked into.
// True when every file was copied.
bool CopyFolder(const std::string& source, const std::string& destination);

// Removes a folder and everything in it for good (read-only, hidden and system
// files too); silent on failure. A link in it, or at `path`, is removed as the
// link, never entered (win32/tree_removal.h).
void DeleteFolder(const std::string& path);

}  // namespace patcher
