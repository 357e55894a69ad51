#pragma once

// Reading one entry's data block in pieces, for readers that hold neither the
// archive nor the entry whole: the rules and results of ReadEntryData
// (entry_data.h), with the archive's bytes pulled from a source as they come and
// the contents pushed to a sink in chunks. Memory beside the source's own buffer
// is the decoder's window and one chunk, whatever the entry's size.
//
// A Source hands out the archive from the block's first byte on:
//   std::span<const std::uint8_t> peek();  // the next bytes: at least one, or none
//                                          // at the end of the archive
//   void skip(std::size_t n);              // moves past n bytes of the last peek
//   std::uint64_t remaining() const;       // bytes left to the end of the archive
// A Sink takes the contents in order: bool(std::span<const std::uint8_t>); false
// stops the entry where it stands.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "core/archive_format.h"
#include "core/chunked_token_decoder.h"
#include "core/entry_data.h"
#include "core/little_endian.h"

namespace core {

// Reads the data block of `entry` from `in`, which is left just after it, and
// pushes its contents to `sink`: a stored entry's bytes as they stand (fewer when
// the archive ends first: ShortData), a compressed entry's as they are expanded,
// through `decoder` (reused from entry to entry). A Damaged compressed entry has
// pushed only what was expanded before the damage, or nothing when its content
// size could never come out of what is left of the archive. Empty when the sink
// stopped the entry. `onGroup(bytesProduced)` runs after every flag group.
template <class Source, class Sink, class OnGroup = NoProgress>
std::optional<EntryResult> StreamEntryData(Source& in, const EntryRecord& entry,
                                           ChunkedTokenDecoder& decoder, Sink&& sink,
                                           OnGroup&& onGroup = {}) {
    EntryResult result;
    if (!entry.compressed()) {
        if (entry.dataSize < 0) {
            result.status = EntryStatus::Damaged;
            return result;
        }
        std::uint64_t left = static_cast<std::uint32_t>(entry.dataSize);
        while (left != 0) {
            const std::span<const std::uint8_t> piece = in.peek();
            if (piece.empty()) {
                result.status = EntryStatus::ShortData;
                break;
            }
            const std::size_t n =
                piece.size() < left ? piece.size() : static_cast<std::size_t>(left);
            if (!sink(piece.first(n)))
                return std::nullopt;
            in.skip(n);
            left -= n;
        }
        return result;
    }
    if (entry.contentSize <= 0)
        return result;

    const auto contentSize = static_cast<std::size_t>(entry.contentSize);
    // An eighth of the largest size or more of stream expands to more than any content
    // size; below it the bound is computed without overflow in 32 bits too.
    constexpr std::uint64_t kAlwaysEnough = (kLargestEntrySize + 1) / 8;
    const std::uint64_t left = in.remaining();
    if (left < kAlwaysEnough && contentSize > MaxExpansion(static_cast<std::size_t>(left))) {
        result.status = EntryStatus::Damaged;
        result.decode = DecodeStatus::TooLarge;
        return result;
    }
    decoder.start(contentSize);
    while (decoder.status() == DecodeStatus::Ok && !decoder.done()) {
        const std::span<const std::uint8_t> piece = in.peek();
        if (piece.empty()) {
            decoder.endOfStream();
            break;
        }
        in.skip(decoder.decode(piece, onGroup));
        if (decoder.outputReady() && !sink(decoder.takeOutput()))
            return std::nullopt;
    }
    if (decoder.status() != DecodeStatus::Ok) {
        result.status = EntryStatus::Damaged;
        result.decode = decoder.status();
        return result;
    }
    const std::span<const std::uint8_t> last = decoder.takeOutput();
    if (!last.empty() && !sink(last))
        return std::nullopt;

    // The checksum, which may straddle two pieces.
    std::uint8_t stored[kChecksumSize];
    for (std::size_t got = 0; got < kChecksumSize;) {
        const std::span<const std::uint8_t> piece = in.peek();
        if (piece.empty()) {
            result.status = EntryStatus::Damaged;
            result.decode = DecodeStatus::Truncated;
            return result;
        }
        const std::size_t n =
            piece.size() < kChecksumSize - got ? piece.size() : kChecksumSize - got;
        std::memcpy(stored + got, piece.data(), n);
        in.skip(n);
        got += n;
    }
    result.storedChecksum = LoadU32Le(stored);
    result.actualChecksum = decoder.sum();
    if (result.storedChecksum != result.actualChecksum)
        result.status = EntryStatus::ChecksumMismatch;
    return result;
}

// A Source over bytes already in memory (an archive image or a mapped view).
class SpanSource {
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    std::span<const std::uint8_t> peek() const { return rest_; }
    void skip(std::size_t n) { rest_ = rest_.subspan(n); }
    std::uint64_t remaining() const { return rest_.size(); }

  private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace core
