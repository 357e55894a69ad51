/*
 * Converts 32-bit unsigned values to and from four bytes, least significant first, and appends
 * them to a byte vector.
 */
#pragma once

// 32-bit little-endian values, the only integer form of the format.

#include <cstdint>
#include <vector>

namespace core {

inline std::uint32_t LoadU32Le(const std::uint8_t* at) {
    // Each byte is widened to 32 bits before shifting, so the top byte's shift by 24 stays in
    // range.
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

inline void StoreU32Le(std::uint8_t* at, std::uint32_t value) {
    // Each cast keeps the low eight bits: 0x11223344 is stored as 44 33 22 11.
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void AppendU32Le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreU32Le(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace core
