#pragma once

// Little-endian 16- and 32-bit fields at an offset of a byte image, the only integer
// form of the PE format. The reads return zero past the end and the caller checks
// the bounds first; the writes assume the field fits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pe {

inline bool Fits(std::span<const std::uint8_t> image, std::size_t offset, std::size_t size) {
    return offset <= image.size() && size <= image.size() - offset;
}

inline std::uint16_t LoadU16(std::span<const std::uint8_t> image, std::size_t offset) {
    if (!Fits(image, offset, 2))
        return 0;
    return static_cast<std::uint16_t>(image[offset] | image[offset + 1] << 8);
}

inline std::uint32_t LoadU32(std::span<const std::uint8_t> image, std::size_t offset) {
    if (!Fits(image, offset, 4))
        return 0;
    return std::uint32_t{image[offset]} | std::uint32_t{image[offset + 1]} << 8 |
           std::uint32_t{image[offset + 2]} << 16 | std::uint32_t{image[offset + 3]} << 24;
}

inline void StoreU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::uint8_t>(value);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace pe
