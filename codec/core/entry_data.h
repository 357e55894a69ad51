#pragma once

// Reading one entry's data block from the archive image, by kind:
// - stored entry: `data size` bytes as they stand;
// - compressed entry with content size > 0: a token stream that expands to exactly
//   `content size` bytes, then the four-byte checksum;
// - compressed entry with content size <= 0: nothing (an empty file).
// The `data size` of a compressed entry is not consulted: its block ends where the
// expansion stops, plus the checksum.

#include <cstdint>
#include <vector>

#include "archive_format.h"
#include "byte_reader.h"
#include "data_block.h"

namespace core {

enum class EntryStatus {
    Ok,
    ChecksumMismatch,  // expanded completely; the stored checksum differs
    ShortData,         // stored entry: the image ended first; `contents` holds what was there
    Damaged,  // the block cannot be read; the reader is failed and nothing after it is usable
};

struct EntryResult {
    EntryStatus status = EntryStatus::Ok;
    DecodeStatus decode = DecodeStatus::Ok;  // why a compressed entry is Damaged
    std::uint32_t storedChecksum = 0;
    std::uint32_t actualChecksum = 0;
};

// Reads the data block of `entry` at the reader's position into `contents` and
// leaves the reader just after it. `contents` is a contiguous byte container: a
// ByteBuffer reused from entry to entry is neither cleared nor faulted in again.
// `onGroup(bytesProduced)` runs after every flag group of a compressed entry.
template <class Buffer, class OnGroup = NoProgress>
EntryResult ReadEntryData(ByteReader& in, const EntryRecord& entry, Buffer& contents,
                          OnGroup&& onGroup = {}) {
    EntryResult result;
    contents.clear();
    if (!entry.compressed()) {
        if (entry.dataSize < 0) {
            in.fail();
            result.status = EntryStatus::Damaged;
            return result;
        }
        const auto size = static_cast<std::size_t>(entry.dataSize);
        const auto bytes = in.takeUpTo(size);
        contents.assign(bytes.begin(), bytes.end());
        if (bytes.size() < size)
            result.status = EntryStatus::ShortData;
        return result;
    }
    if (entry.contentSize <= 0)
        return result;

    const BlockResult block =
        DecodeDataBlock(in, static_cast<std::size_t>(entry.contentSize), contents, onGroup);
    result.decode = block.decode;
    result.storedChecksum = block.storedChecksum;
    result.actualChecksum = block.actualChecksum;
    if (!block.readable())
        result.status = EntryStatus::Damaged;
    else if (!block.checksumMatches())
        result.status = EntryStatus::ChecksumMismatch;
    return result;
}

}  // namespace core
