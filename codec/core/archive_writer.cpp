/*
 * Builds archive pieces for the packers and checks that a header reads back as written.
 * PackedRecord and PackedHeader make the records and the header bytes, and DataSizeFieldOffsets
 * locates each record's data size field. HeaderReadBackProblem parses the written bytes with
 * ParseHeader and compares them field by field. BuildArchive makes a whole image in memory, with
 * one encoder for every item.
 */
#include "core/archive_writer.h"

namespace core {

EntryRecord PackedRecord(std::string name, std::size_t size, std::int32_t timeStamp,
                         PackMethod method) {
    EntryRecord record;
    record.name = std::move(name);
    // The narrowing to 32 bits is why size must stay below 2 GiB. A stored record keeps method 0
    // and content size 0.
    const auto size32 = static_cast<std::int32_t>(size);
    if (method == PackMethod::Compressed) {
        record.method = kCompressedMethod;
        record.contentSize = size32;
    }
    record.timeStamp = timeStamp;
    record.dataSize = size32;
    return record;
}

std::vector<std::uint8_t> PackedHeader(std::span<const std::uint8_t> productBlock,
                                       std::span<const EntryRecord> records) {
    std::vector<std::uint8_t> header(productBlock.begin(), productBlock.end());
    AppendHeader(header, records);
    return header;
}

std::vector<std::size_t> DataSizeFieldOffsets(std::span<const EntryRecord> records) {
    std::vector<std::size_t> offsets;
    offsets.reserve(records.size());
    std::size_t recordStart = 0;
    for (const EntryRecord& record : records) {
        // Names "a" and "bc" make records of 22 and 23 bytes, so their offsets are 18 and 22 + 19
        // = 41.
        offsets.push_back(recordStart + record.dataSizeOffset());
        recordStart += record.recordSize();
    }
    return offsets;
}

namespace {

// The record whose bytes hold offset `offset` of a header that starts at offset 0.
std::size_t RecordAt(std::span<const EntryRecord> records, std::size_t offset) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // start is the end of record i, so with records of 22 and 23 bytes, offset 34 falls in
        // record 1.
        start += records[i].recordSize();
        if (offset < start)
            return i;
    }
    return records.size();
}

// A name holding "/" fails here, because the reader turns it into "\".
bool SameRecord(const EntryRecord& written, const EntryRecord& read) {
    return written.name == read.name && written.method == read.method &&
           written.contentSize == read.contentSize && written.reserved == read.reserved &&
           written.timeStamp == read.timeStamp && written.dataSize == read.dataSize &&
           !read.nameCut;
}

}  // namespace

std::optional<ReadBackProblem> HeaderReadBackProblem(std::span<const std::uint8_t> written,
                                                     std::span<const EntryRecord> records,
                                                     bool productBlock) {
    if (HasProductBlock(written) != productBlock) {
        if (productBlock)
            return ReadBackProblem{records.size(), "the product block lacks its mark"};
        // Offset 34 can fall in a record only when there is no product block, which is this
        // branch.
        return ReadBackProblem{
            RecordAt(records, kProductMarkOffset),
            "its record puts the text \"" + std::string(kProductMark) +
                "\" at offsets 34 to 43 of the archive, where readers take it as the mark of a "
                "product block and skip the first 46 bytes: the archive would not read back as "
                "written"};
    }
    Header read;
    // Records are compared even when the parse stopped short, so the first differing entry is
    // named first.
    const bool whole = ParseHeader(written, read) == HeaderStatus::Ok;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i >= read.entries.size() || !SameRecord(records[i], read.entries[i]))
            return ReadBackProblem{i, "its record would read back as another"};
    }
    // written holds only the product block and the header, so the parser must end exactly at its
    // last byte.
    if (!whole || read.entries.size() != records.size() || read.dataStart != written.size())
        return ReadBackProblem{records.size(), "the header would not read back whole"};
    return std::nullopt;
}

std::vector<std::uint8_t> BuildArchive(std::span<const PackItem> items, PackMethod method) {
    std::vector<EntryRecord> records;
    std::vector<std::vector<std::uint8_t>> blocks;
    records.reserve(items.size());
    blocks.reserve(items.size());
    TokenEncoder encoder;
    for (const auto& item : items) {
        blocks.push_back(PackedDataBlock(encoder, item.contents, method));
        records.push_back(PackedRecord(item.name, item.contents.size(), item.timeStamp, method));
        // The real block length replaces the provisional one. It is the file's size when stored,
        // the token stream's length when compressed, and 0 for an empty file.
        records.back().dataSize = static_cast<std::int32_t>(blocks.back().size());
    }
    std::vector<std::uint8_t> image;
    AppendHeader(image, records);
    for (const auto& block : blocks)
        image.insert(image.end(), block.begin(), block.end());
    return image;
}

}  // namespace core
