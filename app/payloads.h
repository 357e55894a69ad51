#pragma once

#include <span>

#include "patch_manifest.h"

// Writes every row of the patch manifest in order: the payloads under the temporary
// root's "extract\" folder, then the codec library into the system folder. Stops at
// the first row that fails and returns false; the rows before it stay on disk.
bool ExtractPayloads();
bool ExtractRows(std::span<const ManifestRow> rows);

// Writes the resource of the given type and name of the program's own module to
// `path`, replacing any file there and creating missing folders above it. True when
// every byte was written.
bool SaveResourceToFile(const char* resource_type, const char* resource_name, const char* path);
