#pragma once

// Reading one entry's data block from the archive image, by kind:
// - stored entry: `data size` bytes as they stand;
// - compressed entry with content size > 0: a token stream that expands to exactly
//   `content size` bytes, then the four-byte checksum;
// - compressed entry with content size <= 0: nothing (an empty file).
// The `data size` of a compressed entry is not consulted: its block ends where the
// expansion stops, plus the checksum.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/archive_format.h"
#include "core/byte_reader.h"
#include "core/data_block.h"

namespace core {

// What an entry's record says its data block is, by the rules above.
enum class BlockKind {
    Stored,  // `data size` bytes as they stand (a negative size cannot be read)
    Tokens,  // a token stream expanding to `content size` bytes, then the checksum
    None,    // compressed with content size <= 0: no block at all, an empty file
};

inline BlockKind BlockKindOf(const EntryRecord& entry) {
    if (!entry.compressed())
        return BlockKind::Stored;
    return entry.contentSize > 0 ? BlockKind::Tokens : BlockKind::None;
}

// The size of the entry's file once read: the content size of a compressed entry,
// the data size of a stored one; 0 when that field is negative.
inline std::uint64_t FileSizeOf(const EntryRecord& entry) {
    const std::int32_t size = entry.compressed() ? entry.contentSize : entry.dataSize;
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The bytes the entry's block takes in the data area as its `data size` field
// claims them, which is where the packers put the next block: 0 for an entry
// without a block, nullopt for a negative field on a block, which cannot be right.
// For a token block this is a claim only: the reader finds its real end by
// expanding it.
inline std::optional<std::uint64_t> ClaimedBlockSize(const EntryRecord& entry) {
    if (BlockKindOf(entry) == BlockKind::None)
        return 0;
    if (entry.dataSize < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(entry.dataSize);
}

// The bytes an archive's entries expand to.
inline std::uint64_t ExpandedTotal(const Header& header) {
    std::uint64_t total = 0;
    for (const EntryRecord& entry : header.entries)
        total += FileSizeOf(entry);
    return total;
}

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
    const BlockKind kind = BlockKindOf(entry);
    if (kind == BlockKind::Stored) {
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
    if (kind == BlockKind::None)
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
