#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "token_stream.h"

namespace pbo {

enum class DecodeStatus {
    Ok,
    Truncated,     // the stream ended before the content size was reached
    ZeroDistance,  // a back-reference with distance 0 (it has no source byte)
    Overrun,       // a back-reference that would carry the content past its size
    TooLarge,      // the content size exceeds what the stream could ever expand to
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::size_t consumed = 0;  // stream bytes read, up to the first byte after the last token
};

namespace detail {
// Slack past the content: lets a literal run or a back-reference be copied as whole
// words; the words past the end are overwritten or cut off before returning.
inline constexpr std::size_t kDecodeSlack = 32;

// A flag group can only be decoded without per-token bounds checks when a whole
// one (flag byte and eight two-byte references) is left in the stream and its
// largest yield (eight 18-byte copies) fits in the content.
inline constexpr std::size_t kGroupInput = 1 + 2 * kTokensPerGroup;
inline constexpr std::size_t kGroupOutput = kTokensPerGroup * kMaxMatch;

inline void Copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to, from, 8);
}

// Copies a back-reference whose source may start before the entry or overlap the
// bytes it writes; one byte at a time, as the format defines it.
inline void CopyMatchSlow(std::uint8_t* base, std::size_t produced, std::size_t distance,
                          std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::ptrdiff_t src =
            static_cast<std::ptrdiff_t>(produced + i) - static_cast<std::ptrdiff_t>(distance);
        base[produced + i] = src < 0 ? kVirtualByte : base[src];
    }
}

// Copies a back-reference of `length` bytes (3..18) whose source lies wholly in
// what has been produced; may write up to 24 bytes.
inline void CopyMatch(std::uint8_t* base, std::uint8_t* op, std::size_t distance,
                      std::size_t length) {
    const std::uint8_t* src = op - distance;
    if (distance >= 8) {
        // Each word's source was written before the word is read, even when the
        // reference overlaps itself.
        Copy8(op, src);
        Copy8(op + 8, src + 8);
        Copy8(op + 16, src + 16);
    } else if (distance == 1) {
        std::memset(op, *src, 24);
    } else {
        CopyMatchSlow(base, static_cast<std::size_t>(op - base), distance, length);
    }
}
}  // namespace detail

// Expands `stream` into `out` until `contentSize` bytes exist (contentSize > 0).
// Reads nothing outside `stream` and writes nothing outside `out`; a damaged stream
// ends with a status other than Ok and `out` holding what was produced so far,
// padded to contentSize. A content size that the stream could never reach is
// refused before `out` grows. After every flag group `onGroup(bytesProduced)` runs.
template <class OnGroup = NoProgress>
DecodeResult DecodeTokens(std::span<const std::uint8_t> stream, std::size_t contentSize,
                          std::vector<std::uint8_t>& out, OnGroup&& onGroup = {}) {
    using detail::kGroupInput;
    using detail::kGroupOutput;
    if (contentSize > MaxExpansion(stream.size())) {
        out.clear();
        return {DecodeStatus::TooLarge, 0};
    }
    out.resize(contentSize + detail::kDecodeSlack);
    std::uint8_t* const base = out.data();
    std::uint8_t* op = base;
    std::uint8_t* const oend = base + contentSize;
    const std::uint8_t* ip = stream.data();
    const std::uint8_t* const iend = ip + stream.size();

    auto finish = [&](DecodeStatus status) {
        // A damaged stream leaves zeros, not the word copies' overshoot, after what
        // was produced.
        if (status != DecodeStatus::Ok)
            std::memset(op, 0, static_cast<std::size_t>(oend - op));
        out.resize(contentSize);
        return DecodeResult{status, static_cast<std::size_t>(ip - stream.data())};
    };

    while (op < oend) {
        if (static_cast<std::size_t>(iend - ip) >= kGroupInput &&
            static_cast<std::size_t>(oend - op) >= kGroupOutput) {
            // The whole group fits: no token can run past either end.
            unsigned flags = *ip++;
            if (flags == 0xFF) {
                detail::Copy8(op, ip);
                op += kTokensPerGroup;
                ip += kTokensPerGroup;
            } else {
                for (int token = 0; token < kTokensPerGroup; ++token, flags >>= 1) {
                    if (flags & 1u) {
                        *op++ = *ip++;
                        continue;
                    }
                    const std::size_t distance = ip[0] | std::size_t{ip[1] & 0xF0u} << 4;
                    const std::size_t length = (ip[1] & 0x0Fu) + kMinMatch;
                    ip += 2;
                    if (distance == 0)
                        return finish(DecodeStatus::ZeroDistance);
                    if (distance <= static_cast<std::size_t>(op - base)) {
                        detail::CopyMatch(base, op, distance, length);
                    } else {
                        detail::CopyMatchSlow(base, static_cast<std::size_t>(op - base), distance,
                                              length);
                    }
                    op += length;
                }
            }
        } else {
            if (ip == iend)
                return finish(DecodeStatus::Truncated);
            unsigned flags = *ip++;
            for (int token = 0; token < kTokensPerGroup; ++token, flags >>= 1) {
                if (flags & 1u) {
                    if (ip == iend)
                        return finish(DecodeStatus::Truncated);
                    *op++ = *ip++;
                } else {
                    if (iend - ip < 2)
                        return finish(DecodeStatus::Truncated);
                    const std::size_t distance = ip[0] | std::size_t{ip[1] & 0xF0u} << 4;
                    const std::size_t length = (ip[1] & 0x0Fu) + kMinMatch;
                    ip += 2;
                    if (distance == 0)
                        return finish(DecodeStatus::ZeroDistance);
                    if (length > static_cast<std::size_t>(oend - op))
                        return finish(DecodeStatus::Overrun);
                    const std::size_t produced = static_cast<std::size_t>(op - base);
                    if (distance <= produced) {
                        detail::CopyMatch(base, op, distance, length);
                    } else {
                        detail::CopyMatchSlow(base, produced, distance, length);
                    }
                    op += length;
                }
                if (op == oend)
                    break;
            }
        }
        onGroup(static_cast<std::size_t>(op - base));
    }
    return finish(DecodeStatus::Ok);
}

}  // namespace pbo
