#pragma once

// The data block of a compressed entry, both ways: the token stream of its
// contents, then their checksum (ByteSum) as four little-endian bytes. The token
// layer below knows nothing of the checksum; the archive layer above knows
// nothing of tokens.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_reader.h"
#include "byte_sum.h"
#include "little_endian.h"
#include "token_decoder.h"
#include "token_encoder.h"

namespace core {

inline constexpr std::size_t kChecksumSize = 4;

// The block of non-empty `content`. `onGroup(position)` runs after every flag group
// with the number of input bytes encoded so far.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> EncodeDataBlock(std::span<const std::uint8_t> content,
                                          OnGroup&& onGroup = {}) {
    std::vector<std::uint8_t> block = EncodeTokens(content, onGroup);
    AppendU32Le(block, ByteSum(content));
    return block;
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
