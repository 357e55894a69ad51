#pragma once

// Building archives in memory, as the two packers lay them out: entry records in
// the order given, the end record, then the data blocks. No files are touched;
// callers that stream to disk use PackedRecord and PackedDataBlock one entry at a
// time and rewrite the header once the data sizes are known.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive_format.h"
#include "token_encoder.h"

namespace pbo {

enum class PackMethod {
    Compressed,  // every file a compressed entry, empty files included
    Stored,      // method 0, content size 0, data size = the file's size
};

struct PackItem {
    std::string name;  // "\" separators, at most 255 bytes
    std::span<const std::uint8_t> contents;
    std::int32_t timeStamp = 0;
};

// The record of one file as written before its data block exists: a compressed
// entry's data size is provisional (the file's size) until the block is made.
// `size` must be below 2 GiB.
EntryRecord PackedRecord(std::string name, std::size_t size, std::int32_t timeStamp,
                         PackMethod method);

// The data block of `contents`: the bytes themselves for a stored entry; the token
// stream and checksum for a compressed one; nothing for an empty file.
// `onGroup(bytesEncoded)` runs after every flag group of a compressed entry.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> PackedDataBlock(std::span<const std::uint8_t> contents, PackMethod method,
                                          OnGroup&& onGroup = {}) {
    if (contents.empty())
        return {};
    if (method == PackMethod::Stored)
        return {contents.begin(), contents.end()};
    return EncodeTokens(contents, onGroup);
}

// The whole archive image of `items`, in their order.
std::vector<std::uint8_t> BuildArchive(std::span<const PackItem> items, PackMethod method);

}  // namespace pbo
