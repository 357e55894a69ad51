/*
 * Reads and writes an archive header. ParseHeader walks the records with a ByteReader, starting
 * after the product block when HasProductBlock finds its mark, and stops at the first record with
 * an empty name. AppendEntryRecord and AppendHeader write the same layout, with names as given and
 * integers little-endian.
 */
#include "core/archive_format.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/little_endian.h"

namespace core {

bool HasProductBlock(std::span<const std::uint8_t> image) {
    // Fewer than 44 bytes cannot hold the ten-byte mark at offset 34, so such an image has no
    // product block.
    if (image.size() < kProductMarkOffset + kProductMark.size())
        return false;
    return std::equal(kProductMark.begin(), kProductMark.end(), image.begin() + kProductMarkOffset,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

HeaderStatus ParseHeader(std::span<const std::uint8_t> image, Header& header) {
    header = Header{};
    // Without the mark, the records begin at byte 0. With it, the product block's 46 bytes are
    // never parsed.
    ByteReader in(image, HasProductBlock(image) ? kProductBlockSize : 0);
    for (;;) {
        EntryRecord entry;
        // The name: up to its zero byte, of which only the first 255 bytes are kept.
        const auto rest = in.rest();
        const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (zero == rest.end())
            return HeaderStatus::Truncated;
        const std::size_t length = static_cast<std::size_t>(zero - rest.begin());
        entry.name.assign(reinterpret_cast<const char*>(rest.data()),
                          std::min(length, kMaxNameLength));
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        // A 300-byte name keeps its first 255 bytes, sets nameCut and moves the reader 301 bytes
        // on.
        entry.nameCut = length > kMaxNameLength;
        in.advance(length + 1);

        entry.method = in.u32le();
        entry.contentSize = in.i32le();
        entry.reserved = in.u32le();
        entry.timeStamp = in.i32le();
        entry.dataSize = in.i32le();
        // The reader's failure is sticky, so one test covers all five fields. A record cut short
        // inside them is not added to entries.
        if (!in.ok())
            return HeaderStatus::Truncated;

        if (length == 0) {
            header.endRecord = std::move(entry);
            break;
        }
        header.entries.push_back(std::move(entry));
    }
    // This is reached only on Ok. A Truncated header leaves dataStart at 0 from the reset above.
    header.dataStart = in.position();
    return HeaderStatus::Ok;
}

void AppendEntryRecord(std::vector<std::uint8_t>& out, const EntryRecord& entry) {
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.push_back(0);
    AppendU32Le(out, entry.method);
    AppendU32Le(out, static_cast<std::uint32_t>(entry.contentSize));
    AppendU32Le(out, entry.reserved);
    AppendU32Le(out, static_cast<std::uint32_t>(entry.timeStamp));
    AppendU32Le(out, static_cast<std::uint32_t>(entry.dataSize));
}

void AppendHeader(std::vector<std::uint8_t>& out, std::span<const EntryRecord> entries) {
    // The reservation is exact: 21 bytes for the end record, plus the name length and 21 bytes for
    // each entry.
    std::size_t size = kEndRecordSize;
    for (const auto& e : entries)
        size += e.recordSize();
    out.reserve(out.size() + size);
    for (const auto& e : entries)
        AppendEntryRecord(out, e);
    out.insert(out.end(), kEndRecordSize, std::uint8_t{0});
}

}  // namespace core
