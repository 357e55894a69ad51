#pragma once

// The encoder exactly as the format describes it: an exhaustive scan of the whole
// window at every position, no index. It defines correct output; the real encoder
// must match it byte for byte. Slow (about 1 MB/s), so tests keep inputs modest.

#include <cstdint>
#include <span>
#include <vector>

namespace support::oracle {

// The match code for position pos: p * 100 + L, or -1.
int FindMatch(std::span<const std::uint8_t> content, const std::uint8_t* lookahead, int m, int pos);

// The data block: token stream then checksum.
std::vector<std::uint8_t> EncodeDataBlock(std::span<const std::uint8_t> content);

}  // namespace support::oracle
