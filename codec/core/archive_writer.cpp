#include "archive_writer.h"

namespace core {

EntryRecord PackedRecord(std::string name, std::size_t size, std::int32_t timeStamp,
                         PackMethod method) {
    EntryRecord record;
    record.name = std::move(name);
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
        offsets.push_back(recordStart + record.dataSizeOffset());
        recordStart += record.recordSize();
    }
    return offsets;
}

std::vector<std::uint8_t> BuildArchive(std::span<const PackItem> items, PackMethod method) {
    std::vector<EntryRecord> records;
    std::vector<std::vector<std::uint8_t>> blocks;
    records.reserve(items.size());
    blocks.reserve(items.size());
    for (const auto& item : items) {
        blocks.push_back(PackedDataBlock(item.contents, method));
        records.push_back(PackedRecord(item.name, item.contents.size(), item.timeStamp, method));
        records.back().dataSize = static_cast<std::int32_t>(blocks.back().size());
    }
    std::vector<std::uint8_t> image;
    AppendHeader(image, records);
    for (const auto& block : blocks)
        image.insert(image.end(), block.begin(), block.end());
    return image;
}

}  // namespace core
