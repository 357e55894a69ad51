#pragma once

// The patch manifest: the files the patch writes, and where, from its resources.

#include <cstdint>
#include <span>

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

// Every payload row, then the codec library. Generated with the program, so that
// an author's own patch is a manifest and its files, not a change of the code.
extern const std::span<const ManifestRow> kPatchManifest;

// The patch's own time, seconds since 1970-01-01 UTC, fixed when the program is
// built (SOURCE_DATE_EPOCH, else the time of the commit built). Every file the
// manifest writes gets it as its last-write time, so the entries a patch replaces
// carry it into the archives: the same add-on patched twice, anywhere, gives the
// same bytes.
extern const std::int64_t kPatchTime;

}  // namespace patcher
