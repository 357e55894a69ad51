#pragma once

// The temporary root and the system folder that every step of a patch run builds on.

#include <string>

// The two folders every step of a patch run builds its paths from, recorded once
// at start. The temporary root ends with a backslash; the system folder does not.

namespace patcher {

constexpr unsigned kFolderBufferSize = 261;

// Fills both buffers: GetTempPathA with 260 (one less than the buffer), then
// GetSystemDirectoryA with 261. A call that fails leaves its buffer empty, and the
// paths built from it fail where they are used.
void RecordFolders();

std::string TemporaryRoot();
std::string SystemFolder();

}  // namespace patcher
