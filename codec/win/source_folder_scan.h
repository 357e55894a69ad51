#pragma once

// The folder scan of the packers: a source tree becomes the list of its files,
// depth-first in the order the listing gives (nothing sorted, nothing filtered by
// name or extension, no entry for a folder). Links, to folders or to files, are
// neither followed nor packed, and neither is an item whose name the listing cannot
// give exactly in the ANSI code page (win32/folder_listing.h): such a name could
// read as a path outside the tree. What an entry record holds for each file is the
// core's rule (core::PackedRecord), not the scan's.

#include <cstdint>
#include <string>
#include <vector>

namespace kvr {

struct SourceFile {
    std::string name;        // relative to the source folder, "\" separators, cut to the limit
    std::uint64_t size = 0;  // the whole size the listing reported
    std::int32_t timeStamp = 0;
};

// Every file in `folder` and below. A folder that cannot be listed adds nothing.
// `bias` is the zone's standard bias, read once per call (time_stamps.h).
std::vector<SourceFile> ListSourceFiles(const std::string& folder, long bias);

}  // namespace kvr
