#pragma once

// The data block of a compressed entry, both ways: the token stream of its
// contents, then their checksum (ByteSum) as four little-endian bytes. The token
// layer below knows nothing of the checksum; the archive layer above knows
// nothing of tokens.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_sum.h"
#include "core/content_source.h"
#include "core/little_endian.h"
#include "core/token_decoder.h"
#include "core/token_encoder.h"

namespace core {

inline constexpr std::size_t kChecksumSize = 4;

// The block of non-empty `content`, made by `encoder` (one kept from block to block
// keeps its memory: token_encoder.h). `onGroup(position)` runs after every flag
// group with the number of input bytes encoded so far.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> EncodeDataBlock(TokenEncoder& encoder,
                                          std::span<const std::uint8_t> content,
                                          OnGroup&& onGroup = {}) {
    std::vector<std::uint8_t> block = EncodeTokens(encoder, content, onGroup);
    AppendU32Le(block, ByteSum(content));
    return block;
}

// The same with an encoder of its own.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> EncodeDataBlock(std::span<const std::uint8_t> content,
                                          OnGroup&& onGroup = {}) {
    TokenEncoder encoder;
    return EncodeDataBlock(encoder, content, onGroup);
}

// The same block in pieces, for a writer that holds no block-sized buffer:
// `emit(bytes)` takes the token stream about `piece` bytes at a time, then the
// checksum, summed as the encoder goes. The `size` bytes of content come from
// `content` (content_source.h), so that neither the content nor the block need be
// in memory whole. Returns the block's length, or nothing as soon as `emit`
// returns false. `encoder` and `onGroup` as above.
template <class Emit, class OnGroup = NoProgress>
std::optional<std::size_t> EmitDataBlock(TokenEncoder& encoder, ContentSource& content,
                                         std::size_t size, std::size_t piece, Emit&& emit,
                                         OnGroup&& onGroup = {}) {
    std::vector<std::uint8_t> out;
    out.reserve(piece + TokenEncoder::kRoomPerCall + kChecksumSize);
    std::size_t length = 0;
    std::size_t summed = 0;
    std::uint32_t sum = 0;
    encoder.start(content, size);
    while (!encoder.done()) {
        for (const std::size_t position : encoder.encodeGroups(out))
            onGroup(position);
        // The bytes just encoded are still in the cache: sum them now.
        while (summed < encoder.position()) {
            const std::size_t n =
                std::min(encoder.position() - summed, ContentSource::kLongestView);
            sum += ByteSum(std::span<const std::uint8_t>(content.view(summed, n), n));
            summed += n;
        }
        if (out.size() >= piece) {
            if (!emit(std::span<const std::uint8_t>(out)))
                return std::nullopt;
            length += out.size();
            out.clear();
        }
    }
    AppendU32Le(out, sum);
    if (!emit(std::span<const std::uint8_t>(out)))
        return std::nullopt;
    return length + out.size();
}

// The same for content in memory whole.
template <class Emit, class OnGroup = NoProgress>
std::optional<std::size_t> EmitDataBlock(TokenEncoder& encoder,
                                         std::span<const std::uint8_t> content, std::size_t piece,
                                         Emit&& emit, OnGroup&& onGroup = {}) {
    InMemoryContent source(content);
    return EmitDataBlock(encoder, source, content.size(), piece, emit, onGroup);
}

struct BlockResult {
    DecodeStatus decode = DecodeStatus::Ok;  // Truncated also when the checksum is cut off
    std::uint32_t storedChecksum = 0;
    std::uint32_t actualChecksum = 0;

    bool readable() const { return decode == DecodeStatus::Ok; }
    bool checksumMatches() const { return storedChecksum == actualChecksum; }
};

// Expands the block at the reader's position into exactly `contentSize` bytes of
// `contents` (any contiguous byte container, as DecodeTokens takes) and reads its
// checksum. A readable block leaves the reader just after it; an unreadable one
// fails the reader (nothing after it can be placed). `onGroup(bytesProduced)` runs
// after every flag group.
template <class Buffer, class OnGroup = NoProgress>
BlockResult DecodeDataBlock(ByteReader& in, std::size_t contentSize, Buffer& contents,
                            OnGroup&& onGroup = {}) {
    BlockResult result;
    const DecodeResult decoded = DecodeTokens(in.rest(), contentSize, contents, onGroup);
    in.advance(decoded.consumed);
    if (decoded.status != DecodeStatus::Ok) {
        in.fail();
        result.decode = decoded.status;
        return result;
    }
    result.storedChecksum = in.u32le();
    if (!in.ok()) {
        result.decode = DecodeStatus::Truncated;
        return result;
    }
    result.actualChecksum =
        ByteSum(std::span<const std::uint8_t>(contents.data(), contents.size()));
    return result;
}

}  // namespace core
