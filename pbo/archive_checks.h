#pragma once

// What an archive's header and the end of its data say about damage, found the
// same way by every command that reads an archive.

#include <cstddef>
#include <string>
#include <vector>

#include "archive_format.h"

namespace pbo {

// Bytes after the last data block that are taken as a tail another tool added
// (warned about) rather than as damage: no more than an end record's length. A
// header whose first name byte was lost reads as an end record followed by many
// more bytes than that.
inline constexpr std::size_t kToleratedTail = core::kEndRecordSize;

// What the data sizes of the header say without expanding anything: negative
// sizes, data reaching past the end of the file, and more bytes after the data
// than a tolerated tail. Each text names what it is about.
std::vector<std::string> DataSizeProblems(const core::Header& header, std::size_t imageSize);

// Why `later` cannot be unpacked beside an earlier entry of the very same name
// (as the archive's reader gives it): "has the same name as ..." and, when the
// stored names were longer than 255 bytes, that they were cut.
std::string SameNameText(const core::EntryRecord& later, std::size_t earlierIndex);

// The text for `leftover` bytes after the last block really read: empty for none.
std::string LeftoverText(std::size_t leftover);

}  // namespace pbo
