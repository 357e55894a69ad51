#pragma once

#include <string>

// The two folders every step of a patch run builds its paths from, recorded once
// at start. The temporary root ends with a backslash; the system folder does not.

constexpr unsigned kFolderBufferSize = 261;

// Fills both buffers: GetTempPathA with 260 (one less than the buffer), then
// GetSystemDirectoryA with 261. Results are not tested; see RecordFolders' caller.
void RecordFolders();

std::string TemporaryRoot();
std::string SystemFolder();

// For tests that work under a temporary root of their own.
void SetTemporaryRootForTesting(const std::string& root);
