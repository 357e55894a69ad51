#pragma once

// The checksum of an entry's contents.

#include <cstdint>
#include <span>

namespace core {

// The checksum of an entry's contents: every byte taken as 0..255 and added up,
// modulo 2^32. No seed, no inversion, no weighting by position.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);

}  // namespace core
