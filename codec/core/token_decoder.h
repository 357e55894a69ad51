#pragma once

// The token decoder: a data block's token stream expanded into its contents.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/token_stream.h"

namespace core {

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
// A flag group can only be decoded without per-token bounds checks when a whole
// one (flag byte and eight two-byte references) is left in the stream and its
// largest yield, with the word copies' overshoot, fits in the content: seven
// 18-byte copies and a last copy of three whole words.
inline constexpr std::size_t kGroupInput = 1 + 2 * kTokensPerGroup;
inline constexpr std::size_t kCopyWords = 24;
inline constexpr std::size_t kGroupRoom = (kTokensPerGroup - 1) * kMaxMatch + kCopyWords;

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
// what has been produced; writes kCopyWords bytes.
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
        std::memset(op, *src, kCopyWords);
    } else {
        CopyMatchSlow(base, static_cast<std::size_t>(op - base), distance, length);
    }
}

// Expands one whole flag group at `ip` into `op` without per-token checks (the
// caller has made sure that kGroupInput bytes are left and kGroupRoom fit), each
// back-reference through `copyMatch(op, distance, length)`. Both decoders' fast
// path. False at a reference of distance 0 (it has no source byte), with `ip` past
// it and `op` where it would have gone.
template <class CopyMatchFunction>
inline bool ExpandWholeGroup(const std::uint8_t*& ip, std::uint8_t*& op,
                             CopyMatchFunction&& copyMatch) {
    unsigned flags = *ip++;
    if (flags == 0xFF) {
        Copy8(op, ip);
        op += kTokensPerGroup;
        ip += kTokensPerGroup;
        return true;
    }
    for (int token = 0; token < kTokensPerGroup; ++token, flags >>= 1) {
        if (flags & 1u) {
            *op++ = *ip++;
            continue;
        }
        const std::size_t distance = ip[0] | std::size_t{ip[1] & 0xF0u} << 4;
        const std::size_t length = (ip[1] & 0x0Fu) + kMinMatch;
        ip += 2;
        if (distance == 0)
            return false;
        copyMatch(op, distance, length);
        op += length;
    }
    return true;
}
}  // namespace detail

// Expands `stream` into exactly `dst` (its size is the content size, above 0).
// Reads nothing outside `stream` and writes nothing outside `dst`, and needs no
// byte of `dst` to be set beforehand: a buffer that is reused or freshly allocated
// without being cleared will do. A damaged stream ends with a status other than Ok
// and `dst` holding what was produced, then zeros. After every flag group
// `onGroup(bytesProduced)` runs.
template <class OnGroup = NoProgress>
DecodeResult DecodeTokensInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> dst,
                              OnGroup&& onGroup = {}) {
    using detail::kGroupInput;
    using detail::kGroupRoom;
    std::uint8_t* const base = dst.data();
    std::uint8_t* op = base;
    std::uint8_t* const oend = base + dst.size();
    const std::uint8_t* ip = stream.data();
    const std::uint8_t* const iend = ip + stream.size();

    auto finish = [&](DecodeStatus status) {
        if (status != DecodeStatus::Ok)
            std::memset(op, 0, static_cast<std::size_t>(oend - op));
        return DecodeResult{status, static_cast<std::size_t>(ip - stream.data())};
    };

    while (op < oend) {
        if (static_cast<std::size_t>(iend - ip) >= kGroupInput &&
            static_cast<std::size_t>(oend - op) >= kGroupRoom) {
            // The whole group fits: no token can run past either end.
            const bool expanded = detail::ExpandWholeGroup(
                ip, op, [base](std::uint8_t* at, std::size_t distance, std::size_t length) {
                    if (distance <= static_cast<std::size_t>(at - base))
                        detail::CopyMatch(base, at, distance, length);
                    else
                        detail::CopyMatchSlow(base, static_cast<std::size_t>(at - base), distance,
                                              length);
                });
            if (!expanded)
                return finish(DecodeStatus::ZeroDistance);
        } else {
            // Near either end: every token checked, every copy exact.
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
                    detail::CopyMatchSlow(base, static_cast<std::size_t>(op - base), distance,
                                          length);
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

// Expands `stream` into `out` until `contentSize` bytes exist (contentSize > 0):
// DecodeTokensInto over `out` resized to contentSize. `out` is any contiguous byte
// container; one that does not clear what it grows into (ByteBuffer) is never
// written twice. A content size that the stream could never reach is refused
// before `out` grows.
template <class Buffer, class OnGroup = NoProgress>
DecodeResult DecodeTokens(std::span<const std::uint8_t> stream, std::size_t contentSize,
                          Buffer& out, OnGroup&& onGroup = {}) {
    if (contentSize > MaxExpansion(stream.size())) {
        out.clear();
        return {DecodeStatus::TooLarge, 0};
    }
    out.resize(contentSize);
    return DecodeTokensInto(stream, std::span<std::uint8_t>(out.data(), contentSize), onGroup);
}

}  // namespace core
