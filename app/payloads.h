#pragma once

#include <span>
#include <string>

#include "patch_manifest.h"

namespace patcher {

// The folders a manifest row's relative path is appended to.
struct ManifestRoots {
    std::string temporaryRoot;  // ends with "\"
    std::string systemFolder;   // does not
};

// Writes every row of the patch manifest in order: the payloads under the temporary
// root's "extract\" folder, then the codec library into the system folder. Stops at
// the first row that fails and returns false; the rows before it stay on disk.
bool ExtractPayloads();
bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots);

// Writes the resource of the given type and name of the program's own module to
// `path`, replacing any file there and creating missing folders above it. True when
// every byte was written.
bool SaveResourceToFile(const char* resourceType, const char* resourceName, const char* path);

}  // namespace patcher
