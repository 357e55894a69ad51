#pragma once

// The patcher's calls into the codec library: unpack and pack one archive with
// progress.

#include <windows.h>

#include <string>

// The patcher's side of the codec library's worker exports (kvr_ex.h). Each call
// loads kvr_ex.dll from the system folder, runs one export with the owner window's
// progress bar and percent label, and frees the library again. A library or export
// that cannot be found is shown in a box.

namespace patcher {

// Unpacks the archive into a sub-folder of `destinationFolder` named after it.
bool UnpackWithLibrary(HWND owner, const std::string& archivePath,
                       const std::string& destinationFolder);

// Packs `sourceFolder` into "<last component>.pbo" in `destinationFolder`.
bool CompressWithLibrary(HWND owner, const std::string& sourceFolder,
                         const std::string& destinationFolder);

}  // namespace patcher
