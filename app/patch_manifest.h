#pragma once

#include <array>
#include <cstddef>

#include "patch_archives.h"

// The patch manifest: which resource of the program is written to which file. The
// table is generated at build time from resources/patch_manifest.txt.

namespace patcher {

enum class ManifestRoot { TemporaryRoot, SystemFolder };

struct ManifestRow {
    const char* resourceType;
    const char* resourceName;
    ManifestRoot root;
    // Appended directly to the root: "extract\<base>\<inner path>" or "\kvr_ex.dll".
    const char* relativePath;
};

// Every payload row, then the codec library.
constexpr std::size_t kManifestRows = patch::kPayloadRows + 1;
extern const std::array<ManifestRow, kManifestRows> kPatchManifest;

}  // namespace patcher
