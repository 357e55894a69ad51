/*
 * Builds archive images for the tests, entry by entry. Each helper fills a TestEntry's record and
 * data block and sets the record's data size from the finished block. MakeTestArchive then writes
 * one header from all records and appends the blocks in the same order, so an entry's data starts
 * where the sizes of the entries before it end.
 */
#include "archive_builder.h"

#include "core/byte_sum.h"
#include "core/data_block.h"
#include "core/little_endian.h"

namespace kvr::test {

namespace {

// An entry whose record names `content`; its block and data size are the caller's.
TestEntry EntryFor(std::string name, const Bytes& content, std::int32_t timeStamp,
                   std::uint32_t method) {
    TestEntry e;
    e.record.name = std::move(name);
    e.record.method = method;
    // Only compressed entries record the content size; stored entries keep the record's default.
    if (method == core::kCompressedMethod)
        e.record.contentSize = static_cast<std::int32_t>(content.size());
    e.record.timeStamp = timeStamp;
    return e;
}

}  // namespace

TestEntry Stored(std::string name, const Bytes& content, std::int32_t timeStamp) {
    TestEntry e = EntryFor(std::move(name), content, timeStamp, core::kStoredMethod);
    e.block = content;
    e.record.dataSize = static_cast<std::int32_t>(e.block.size());
    return e;
}

TestEntry LiteralCompressed(std::string name, const Bytes& content, std::int32_t timeStamp) {
    TestEntry e = EntryFor(std::move(name), content, timeStamp, core::kCompressedMethod);
    for (std::size_t i = 0; i < content.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, content.size() - i);
        // One flag bit per literal, low bits first. A full group of eight gives 0xFF, and a 3-byte
        // tail gives 0x07, the same flag byte the encoder writes for "abc".
        e.block.push_back(static_cast<std::uint8_t>((1u << n) - 1));
        e.block.insert(e.block.end(), content.begin() + i, content.begin() + i + n);
    }
    // The byte sum of the content follows as four little-endian bytes, the checksum that ends
    // every compressed block.
    core::AppendU32Le(e.block, core::ByteSum(content));
    e.record.dataSize = static_cast<std::int32_t>(e.block.size());
    return e;
}

TestEntry Encoded(std::string name, const Bytes& content, std::int32_t timeStamp) {
    TestEntry e = EntryFor(std::move(name), content, timeStamp, core::kCompressedMethod);
    // Empty content gets no block at all, not even a checksum, so its data size is 0.
    if (!content.empty())
        e.block = core::EncodeDataBlock(content);
    e.record.dataSize = static_cast<std::int32_t>(e.block.size());
    return e;
}

Bytes MakeTestArchive(const std::vector<TestEntry>& entries) {
    std::vector<core::EntryRecord> records;
    for (const auto& e : entries)
        records.push_back(e.record);
    Bytes image;
    core::AppendHeader(image, records);
    for (const auto& e : entries)
        image.insert(image.end(), e.block.begin(), e.block.end());
    return image;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace kvr::test
