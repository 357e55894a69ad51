#pragma once

// Constants of the token stream: flag groups of one flag byte and up to eight
// tokens; bit i (from the least significant) set means token i is a literal byte,
// clear means a two-byte back-reference b1 b2 with
//   distance = b1 + 256 * (b2 >> 4)   (1..4095)
//   length   = (b2 & 15) + 3          (3..18)
// Source positions before the entry's first byte read as spaces.

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr int kTokensPerGroup = 8;
inline constexpr std::size_t kMinMatch = 3;
inline constexpr std::size_t kMaxMatch = 18;
inline constexpr std::size_t kMaxDistance = 4095;
inline constexpr std::uint8_t kVirtualByte = 0x20;

// The most content `streamBytes` bytes of token stream can expand to: a flag group
// of 17 bytes yields at most 8 * 18 = 144. Bounds a header's content size before
// anything is allocated for it.
constexpr std::size_t MaxExpansion(std::size_t streamBytes) {
    const std::size_t groups = streamBytes / 17;
    const std::size_t tail = streamBytes % 17;
    const std::size_t tailTokens = tail == 0 ? 0 : (tail - 1);
    // Within a partial group every two bytes may be one 18-byte back-reference and
    // an odd byte left over one literal.
    return groups * 144 + (tailTokens / 2) * kMaxMatch + (tailTokens % 2);
}

// A progress hook that is compiled away.
struct NoProgress {
    void operator()(std::size_t) const {}
};

}  // namespace core
