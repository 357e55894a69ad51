#pragma once

#include <array>
#include <cstddef>

// The patch manifest: which resource of the program is written to which file. The
// table is generated at build time from resources/patch_manifest.txt.

enum class ManifestRoot { kTemporaryRoot, kSystemFolder };

struct ManifestRow {
    const char* resource_type;
    const char* resource_name;
    ManifestRoot root;
    // Appended directly to the root: "extract\<base>\<inner path>" or "\kvr_ex.dll".
    const char* relative_path;
};

constexpr std::size_t kManifestRows = 84;
extern const std::array<ManifestRow, kManifestRows> kPatchManifest;
