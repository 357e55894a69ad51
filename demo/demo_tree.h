#pragma once

// The generated content of one demo archive: every file that the patch's
// payloads replace (with contents of its own) and many more, in several folder
// levels, text for scripts and configuration, binary data of the kinds the game
// formats hold. The same arguments always give the same files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "demo_archive.h"

namespace demo {

// `payloadPaths` are inner paths with "\" separators; `targetBytes` is the
// approximate sum of all contents. Files come out in depth-first order, each
// folder's files before its subfolders.
std::vector<ArchiveFile> MakeArchiveTree(std::span<const std::string> payloadPaths,
                                         std::size_t targetBytes, std::uint32_t seed);

}  // namespace demo
