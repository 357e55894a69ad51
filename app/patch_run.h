#pragma once

// The patch run behind "Apply patch", from the payloads to the repacked archives.

#include <windows.h>

// The whole patch run behind "Apply patch": writes the payloads and the codec
// library, then asks for, unpacks, overlays and repacks each of the archives in
// turn. Every outcome is shown on screen; returns when the run has ended.

namespace patcher {

void RunPatch(HWND mainWindow);

}  // namespace patcher
