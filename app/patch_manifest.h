#pragma once

// The patch manifest: the files the patch writes, and where, from its resources.

#include <cstdint>
#include <span>

// The patch manifest: which resource of the program is written to which file. The
// rows are read from the program's own resources at start (own_patch.h), so that an
// author's patch is a manifest and its files, not a change of the code.

namespace patcher {

enum class ManifestRoot { TemporaryRoot, SystemFolder };

struct ManifestRow {
    const char* resourceType;
    const char* resourceName;
    ManifestRoot root;
    // Appended directly to the root: "extract\<base>\<inner path>" or "\kvr_ex.dll".
    const char* relativePath;
};

}  // namespace patcher
