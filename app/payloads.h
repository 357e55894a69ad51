#pragma once

// Writing the patch's payloads and the codec library out of the program's resources.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/patch_manifest.h"

namespace patcher {

// The folders a manifest row's relative path is appended to.
struct ManifestRoots {
    std::string temporaryRoot;  // ends with "\"
    std::string systemFolder;   // does not
};

// Writes every row of the patch manifest in order: the payloads under the temporary
// root's "extract\" folder, then the codec library into the system folder, each with
// the patch's own time (kPatchTime) as its last-write time. Stops at the first row
// that fails and returns false; the rows before it stay on disk.
bool ExtractPayloads();
// The same for any rows; `lastWriteTime` (seconds since 1970-01-01 UTC), when
// given, is the time stamp the library's packers give each file
// (kvr::FileTimePackedAs), wherever the patch runs.
bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots,
                 std::optional<std::int64_t> lastWriteTime = std::nullopt);

// Writes the resource of the given type and name of the program's own module to
// `path`, replacing any file there and creating missing folders above it, and
// gives the file the last-write time that packs as `lastWriteTime` when one is given. True when
// every byte was written and the time set.
bool SaveResourceToFile(const char* resourceType, const char* resourceName, const char* path,
                        std::optional<std::int64_t> lastWriteTime = std::nullopt);

}  // namespace patcher
