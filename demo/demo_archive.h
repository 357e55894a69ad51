#pragma once

// Whole archives in memory, built and read through the portable core: the demo
// add-on generator packs its trees with it, and the end-to-end driver builds its
// fixtures and checks the patched archives with it. No files, no windows.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>
#include "bytes.h"

namespace demo {

using support::Bytes;

struct ArchiveFile {
    std::string name;  // relative path, "\" separators
    Bytes contents;
    std::int32_t timeStamp = 0;
};

// A compressed archive holding the files in the given order, as the compressing
// packer lays one out (core::BuildArchive).
Bytes PackArchive(std::span<const ArchiveFile> files);

// Entry name to contents. False when the header or a data block is damaged, a
// checksum does not match or bytes follow the last block; `files` then holds what
// could be read.
bool ReadArchiveFiles(std::span<const std::uint8_t> image, std::map<std::string, Bytes>& files);

}  // namespace demo
