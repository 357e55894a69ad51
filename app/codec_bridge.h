#pragma once

#include <windows.h>

// The patcher's side of the codec library's worker exports. Each call loads
// kvr_ex.dll from the system folder, runs one export with the owner window's
// progress bar (102) and percent label (104), and frees the library again.
// Both paths must end with two NULs.

// Unpacks the archive into a sub-folder of `destination_folder` named after it.
bool UnpackArchive(HWND owner, const char* archive_path, const char* destination_folder);

// Packs `source_folder` into "<last component>.pbo" in `destination_folder`.
bool PackFolder(HWND owner, const char* source_folder, const char* destination_folder);
