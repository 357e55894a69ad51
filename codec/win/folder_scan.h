#pragma once

// The folder scan: a source tree becomes the entry table, one slot per file,
// depth-first in the order the listing gives (nothing sorted, nothing filtered,
// no slot for a folder). Folder links are not followed.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive_format.h"

namespace kvr {

enum class ScanVariant {
    Compressing,  // method "srpC", content size = file size, size field offsets
    Plain,        // method 0, content size 0
};

struct ScanSlot {
    pbo::EntryRecord record;
    // Compressing scan: absolute offset of this entry's `data size` field.
    std::int32_t sizeFieldOffset = 0;
    // The whole size the listing reported; the record holds its low 32 bits.
    std::uint64_t fileSize = 0;
};

struct ScanContext {
    ScanVariant variant = ScanVariant::Compressing;
    std::string basePath;  // the source folder without a trailing "\"
    long bias = 0;         // the zone's standard bias, read once per call
    std::vector<ScanSlot> table;
    std::uint32_t headerPosition = 0;
    std::uint32_t totalBytes = 0;
};

// Appends a slot for every file in `folder` and below. A folder that cannot be
// listed adds nothing. Always returns true.
bool ScanFolder(ScanContext& context, const std::string& folder);

}  // namespace kvr
