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
// Copies a back-reference whose source may start before the entry or overlap the
// bytes it writes; one byte at a time, as the format defines it.
inline void CopyMatchSlow(std::uint8_t* base, std::size_t produced, std::size_t distance,
                          std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::ptrdiff_t src = static_cast<std::ptrdiff_t>(produced + i) -
                                   static_cast<std::ptrdiff_t>(distance);
        base[produced + i] = src < 0 ? kVirtualByte : base[src];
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
    if (contentSize > MaxExpansion(stream.size())) {
        out.clear();
        return {DecodeStatus::TooLarge, 0};
    }
    // Slack past the end lets a short back-reference be copied as a fixed 18 bytes.
    out.resize(contentSize + kMaxMatch);
    std::uint8_t* const base = out.data();
    std::uint8_t* op = base;
    std::uint8_t* const oend = base + contentSize;
    const std::uint8_t* ip = stream.data();
    const std::uint8_t* const iend = ip + stream.size();

    auto finish = [&](DecodeStatus status) {
        out.resize(contentSize);
        return DecodeResult{status, static_cast<std::size_t>(ip - stream.data())};
    };

    while (op < oend) {
        if (ip == iend) return finish(DecodeStatus::Truncated);
        unsigned flags = *ip++;
        for (int token = 0; token < kTokensPerGroup; ++token, flags >>= 1) {
            if (flags & 1u) {
                if (ip == iend) return finish(DecodeStatus::Truncated);
                *op++ = *ip++;
            } else {
                if (iend - ip < 2) return finish(DecodeStatus::Truncated);
                const std::size_t distance = ip[0] | std::size_t{ip[1] & 0xF0u} << 4;
                const std::size_t length = (ip[1] & 0x0Fu) + kMinMatch;
                ip += 2;
                if (distance == 0) return finish(DecodeStatus::ZeroDistance);
                if (length > static_cast<std::size_t>(oend - op))
                    return finish(DecodeStatus::Overrun);
                const std::size_t produced = static_cast<std::size_t>(op - base);
                if (distance >= kMaxMatch && distance <= produced) {
                    std::memcpy(op, op - distance, kMaxMatch);
                } else {
                    detail::CopyMatchSlow(base, produced, distance, length);
                }
                op += length;
            }
            if (op == oend) break;
        }
        onGroup(static_cast<std::size_t>(op - base));
    }
    return finish(DecodeStatus::Ok);
}

}  // namespace pbo
