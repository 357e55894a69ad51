#pragma once

// Walking the entries of an archive image in header order, each with its expanded
// contents and the result of its checksum test. No files are touched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/archive_format.h"
#include "core/byte_reader.h"
#include "core/entry_data.h"

namespace core {

class ArchiveReader {
  public:
    explicit ArchiveReader(std::span<const std::uint8_t> image);

    // Truncated: the image ended inside the header; no data block can be located,
    // so no entry is readable (header().entries still lists the whole records seen).
    HeaderStatus headerStatus() const { return status_; }
    const Header& header() const { return header_; }

    // True while an entry remains whose data block can be read: the header was
    // complete and no earlier block was Damaged (which leaves the rest unplaceable).
    bool hasNext() const {
        return status_ == HeaderStatus::Ok && in_.ok() && next_ < header_.entries.size();
    }
    const EntryRecord& nextRecord() const { return header_.entries[next_]; }
    std::size_t nextIndex() const { return next_; }
    std::size_t position() const { return in_.position(); }

    // Reads the next entry's data block into `contents` (see ReadEntryData) and
    // moves past it.
    template <class Buffer, class OnGroup = NoProgress>
    EntryResult readNext(Buffer& contents, OnGroup&& onGroup = {}) {
        return ReadEntryData(in_, header_.entries[next_++], contents, onGroup);
    }

    // Moves past the next entry's data block without keeping its contents: a
    // stored block is stepped over by its size, a token block expanded into
    // `scratch` to find its end. The result is ShortData for a stored block that
    // the image cuts short.
    template <class Buffer>
    EntryResult skipNext(Buffer& scratch) {
        const EntryRecord& entry = header_.entries[next_];
        if (BlockKindOf(entry) != BlockKind::Stored || entry.dataSize < 0)
            return readNext(scratch);
        ++next_;
        EntryResult result;
        const auto size = static_cast<std::size_t>(entry.dataSize);
        if (in_.takeUpTo(size).size() < size)
            result.status = EntryStatus::ShortData;
        return result;
    }

  private:
    Header header_;
    HeaderStatus status_;
    ByteReader in_;
    std::size_t next_ = 0;
};

}  // namespace core
