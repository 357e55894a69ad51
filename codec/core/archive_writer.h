#pragma once

// Building archives as the packers lay them out: entry records in the order given,
// the end record, then the data blocks. No files are touched.
//
// How a packer puts an archive on disk as it goes, the library's and pbo's alike:
// the PackedHeader of its PackedRecords first, with provisional data sizes; then
// each data block as it is made, its length put into its record in memory; then
// the PackedHeader once more, over the first from its first byte. The two have the
// same length (only data sizes, and for a file pbo stores after all its method and
// content size, differ; never a name), so the blocks stay where they were written.
// One rewrite at the end instead of a seek back per entry: a file stopped half-way
// holds a whole header either way, and that header is all a later pack checks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/archive_format.h"
#include "core/data_block.h"

namespace core {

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

// The data block of `contents`: the bytes themselves for a stored entry (the view
// is `contents`, nothing is copied); the token stream and checksum for a compressed
// one, made in `storage` by `encoder` (a packer keeps one for all its files);
// nothing for an empty file. `onGroup(bytesEncoded)` runs after every flag group of
// a compressed entry.
template <class OnGroup = NoProgress>
std::span<const std::uint8_t> PackedDataBlock(TokenEncoder& encoder,
                                              std::span<const std::uint8_t> contents,
                                              PackMethod method, std::vector<std::uint8_t>& storage,
                                              OnGroup&& onGroup = {}) {
    if (contents.empty() || method == PackMethod::Stored)
        return contents;
    storage = EncodeDataBlock(encoder, contents, onGroup);
    return storage;
}

// The same, as bytes of its own.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> PackedDataBlock(TokenEncoder& encoder,
                                          std::span<const std::uint8_t> contents, PackMethod method,
                                          OnGroup&& onGroup = {}) {
    std::vector<std::uint8_t> storage;
    const auto block = PackedDataBlock(encoder, contents, method, storage, onGroup);
    if (block.data() != storage.data())
        storage.assign(block.begin(), block.end());
    return storage;
}

// The same with an encoder of its own, for a single block.
inline std::vector<std::uint8_t> PackedDataBlock(std::span<const std::uint8_t> contents,
                                                 PackMethod method) {
    TokenEncoder encoder;
    return PackedDataBlock(encoder, contents, method);
}

// The header of `records` after an optional product block (pbo's; the library
// writes none): the bytes written first and, once every data size is known, last.
std::vector<std::uint8_t> PackedHeader(std::span<const std::uint8_t> productBlock,
                                       std::span<const EntryRecord> records);

// Where each record's `data size` field lies in the header that AppendHeader writes
// for `records`, counted from the header's first byte.
std::vector<std::size_t> DataSizeFieldOffsets(std::span<const EntryRecord> records);

// Why a header as written would read back other than written.
struct ReadBackProblem {
    std::size_t entry = 0;  // the first record that reads back wrong (records.size(): none)
    std::string reason;
};

// Reads `written` (the product block when `productBlock`, then the header that
// AppendHeader made of `records`) back with the readers' own rules and compares.
// Nothing else can be written around it to mend a difference: readers take a
// product block wherever the mark stands at offsets 34 to 43, and only the order of
// the entries, which readers see, could move it. So the packers refuse such a
// header. nullopt when every record reads back as it was written.
std::optional<ReadBackProblem> HeaderReadBackProblem(std::span<const std::uint8_t> written,
                                                     std::span<const EntryRecord> records,
                                                     bool productBlock);

// The whole archive image of `items`, in their order.
std::vector<std::uint8_t> BuildArchive(std::span<const PackItem> items, PackMethod method);

}  // namespace core
