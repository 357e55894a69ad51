#pragma once

// The .pbo layout: an optional 46-byte product block, a header of entry records
// closed by an end record (a record with an empty name), then the data blocks of
// the entries in header order. All integers are 32-bit little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::uint32_t kCompressedMethod = 0x43707273;  // bytes "srpC"
inline constexpr std::uint32_t kStoredMethod = 0;
inline constexpr std::size_t kProductBlockSize = 46;
inline constexpr std::size_t kProductMarkOffset = 34;
inline constexpr std::string_view kProductMark = "Resistance";
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kRecordFieldsSize = 20;  // five 32-bit fields after the name
inline constexpr std::size_t kEndRecordSize = 1 + kRecordFieldsSize;
// The most entries every copy of the library unpacks: its entry table was made
// with 10,000 slots, the end record taking the one after the last entry. This
// reader has no such table, but copies built to it stop short of a longer
// archive, so packers warn past it.
inline constexpr std::size_t kMaxUnpackedEntries = 9999;
// The largest content or data size a record's signed 32-bit field holds (2 GiB - 1).
inline constexpr std::uint64_t kLargestEntrySize = 0x7FFFFFFF;

struct EntryRecord {
    std::string name;  // "\" separators, at most 255 bytes
    std::uint32_t method = kStoredMethod;
    std::int32_t contentSize = 0;
    std::uint32_t reserved = 0;
    std::int32_t timeStamp = 0;
    std::int32_t dataSize = 0;
    bool nameCut = false;  // read: the stored name was longer than 255 bytes

    bool compressed() const { return method == kCompressedMethod; }
    std::size_t recordSize() const { return name.size() + kEndRecordSize; }
    // Where `data size`, the record's last field, lies from the record's first byte.
    std::size_t dataSizeOffset() const { return recordSize() - 4; }
};

struct Header {
    std::vector<EntryRecord> entries;  // the end record is not among them
    EntryRecord endRecord;             // its fields as read (a writer leaves them 0)
    std::size_t dataStart = 0;         // offset of the first data block
};

enum class HeaderStatus {
    Ok,
    Truncated,  // the image ended before the end record; `entries` holds the whole records read
};

// True when the ten bytes at offsets 34..43 read "Resistance" exactly.
bool HasProductBlock(std::span<const std::uint8_t> image);

// Reads the header of an archive image, after the product block when there is one.
// Names are read byte by byte: "/" becomes "\", bytes past the 255th are read and
// dropped. Never reads outside `image`; there is no limit on the number of entries
// other than the image itself (each record takes at least 21 bytes).
HeaderStatus ParseHeader(std::span<const std::uint8_t> image, Header& header);

// Appends one entry record, or, with AppendHeader, every record and the end record
// of 21 zero bytes. Names are written as they stand (callers hold them to 255 bytes).
void AppendEntryRecord(std::vector<std::uint8_t>& out, const EntryRecord& entry);
void AppendHeader(std::vector<std::uint8_t>& out, std::span<const EntryRecord> entries);

}  // namespace core
