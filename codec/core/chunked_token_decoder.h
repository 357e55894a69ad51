#pragma once

// Expanding a token stream in pieces: the stream may arrive in pieces of any size
// and the contents leave in chunks, so that neither needs to be held whole. The
// format lets a back-reference reach 4,095 bytes back and no further, so the
// decoder keeps only that window of what it produced (starting full of spaces,
// which is what positions before the entry read as), the chunk being built, and
// the flag group in progress when a piece of the stream ends inside it.
//
// For any way of cutting the stream and any chunk size it produces the same bytes,
// status and consumed count as DecodeTokensInto over the whole stream, and the same
// onGroup calls; it keeps the byte sum of everything it hands out. What it does not
// do is refuse an impossible content size up front (TooLarge): it cannot see the
// whole stream, so its caller compares the size with MaxExpansion of what is left.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/byte_buffer.h"
#include "core/byte_sum.h"
#include "core/token_decoder.h"
#include "core/token_stream.h"

namespace core {

class ChunkedTokenDecoder {
  public:
    // Chunks of a quarter MiB: large enough that a chunk's write and sum cost
    // nothing beside its expansion, small enough to stay in the cache between them.
    static constexpr std::size_t kDefaultChunk = std::size_t{1} << 18;
    static constexpr std::size_t kWindow = kMaxDistance;

    // Output is handed out once at least `chunk` (>= 1) bytes are ready; a chunk
    // may be longer by up to one flag group's yield.
    explicit ChunkedTokenDecoder(std::size_t chunk = kDefaultChunk)
        : chunk_(chunk == 0 ? 1 : chunk) {}

    // Begins an entry of `contentSize` bytes (above 0). The buffer of the entry
    // before is kept: it grows to the largest chunk needed and no further.
    void start(std::size_t contentSize) {
        const std::size_t chunk = contentSize < chunk_ ? contentSize : chunk_;
        const std::size_t need = kWindow + chunk + detail::kGroupRoom;
        if (buffer_.size() < need)
            buffer_.resize(need);
        capacity_ = need;
        std::memset(buffer_.data(), kVirtualByte, kWindow);
        op_ = taken_ = kWindow;
        contentLeft_ = contentSize;
        produced_ = consumed_ = 0;
        sum_ = 0;
        tokensLeft_ = 0;
        hasFirstByte_ = false;
        status_ = DecodeStatus::Ok;
    }

    // Expands tokens from `input` until it is used up, the contents are complete, a
    // chunk is ready, or damage is found, and returns the input bytes consumed. A
    // piece that ends inside a flag group or a back-reference is consumed whole: the
    // group goes on with the next piece. `onGroup(bytesProduced)` runs after every
    // flag group, as in DecodeTokensInto. Output taken before is overwritten.
    template <class OnGroup = NoProgress>
    std::size_t decode(std::span<const std::uint8_t> input, OnGroup&& onGroup = {});

    // The stream has no more bytes: contents still incomplete are Truncated. Half a
    // back-reference held from the last piece does not count as consumed, as the
    // whole-buffer decoder leaves it unread.
    void endOfStream() {
        if (status_ != DecodeStatus::Ok || contentLeft_ == 0)
            return;
        status_ = DecodeStatus::Truncated;
        if (hasFirstByte_)
            --consumed_;
    }

    // The bytes produced since the last take, counted into sum(); valid until the
    // next decode(). Take them when outputReady(), and once more at the end.
    std::span<const std::uint8_t> takeOutput() {
        const std::span<const std::uint8_t> out(buffer_.data() + taken_, op_ - taken_);
        taken_ = op_;
        sum_ += ByteSum(out);
        return out;
    }

    bool outputReady() const { return op_ - taken_ >= chunk_ || (done() && op_ != taken_); }
    bool done() const { return status_ == DecodeStatus::Ok && contentLeft_ == 0; }
    DecodeStatus status() const { return status_; }
    std::size_t produced() const { return produced_; }
    std::size_t consumed() const { return consumed_; }
    // ByteSum of every byte taken so far.
    std::uint32_t sum() const { return sum_; }

  private:
    // Moves the window down to the buffer's start once everything is taken and the
    // room after it might no longer hold the next chunk: a chunk and a group's yield
    // with the overshoot of its copies, or what is left of the contents.
    void makeRoom() {
        const std::size_t next = chunk_ + detail::kGroupRoom;
        if (op_ != taken_ || op_ == kWindow ||
            capacity_ - op_ >= (contentLeft_ < next ? contentLeft_ : next))
            return;
        std::memmove(buffer_.data(), buffer_.data() + op_ - kWindow, kWindow);
        op_ = taken_ = kWindow;
    }

    std::size_t chunk_;
    ByteBuffer buffer_;
    std::size_t capacity_ = 0;
    std::size_t op_ = 0;     // where the next byte goes
    std::size_t taken_ = 0;  // the first byte not yet handed out
    std::size_t contentLeft_ = 0;
    std::size_t produced_ = 0;
    std::size_t consumed_ = 0;
    std::uint32_t sum_ = 0;
    // The flag group in progress: its flag bits still to use, and the first byte
    // of a back-reference whose second byte is in the next piece.
    unsigned flags_ = 0;
    int tokensLeft_ = 0;
    bool hasFirstByte_ = false;
    std::uint8_t firstByte_ = 0;
    DecodeStatus status_ = DecodeStatus::Ok;
};

template <class OnGroup>
std::size_t ChunkedTokenDecoder::decode(std::span<const std::uint8_t> input, OnGroup&& onGroup) {
    using detail::kGroupInput;
    using detail::kGroupRoom;
    if (status_ != DecodeStatus::Ok || contentLeft_ == 0)
        return 0;
    makeRoom();
    std::uint8_t* const base = buffer_.data();
    std::uint8_t* op = base + op_;
    std::uint8_t* const readyAt = base + taken_ + chunk_;
    const std::uint8_t* ip = input.data();
    const std::uint8_t* const iend = ip + input.size();
    // Locals, not members, inside the loop: every byte written could alias them.
    std::size_t contentLeft = contentLeft_;
    unsigned flags = flags_;
    int tokensLeft = tokensLeft_;

    auto stop = [&](DecodeStatus status) {
        status_ = status;
        produced_ += static_cast<std::size_t>(op - (base + op_));
        consumed_ += static_cast<std::size_t>(ip - input.data());
        op_ = static_cast<std::size_t>(op - base);
        contentLeft_ = contentLeft;
        flags_ = flags;
        tokensLeft_ = tokensLeft;
        return static_cast<std::size_t>(ip - input.data());
    };
    auto producedNow = [&] { return produced_ + static_cast<std::size_t>(op - (base + op_)); };

    while (contentLeft != 0) {
        if (tokensLeft == 0) {
            if (op >= readyAt)
                return stop(DecodeStatus::Ok);
            if (static_cast<std::size_t>(iend - ip) >= kGroupInput && contentLeft >= kGroupRoom) {
                // The whole group is in this piece and its yield fits: no token can
                // run past either end, and the window (spaces before the entry
                // included) holds every source byte.
                std::uint8_t* const groupStart = op;
                const bool expanded = detail::ExpandWholeGroup(
                    ip, op, [base](std::uint8_t* at, std::size_t distance, std::size_t length) {
                        detail::CopyMatch(base, at, distance, length);
                    });
                contentLeft -= static_cast<std::size_t>(op - groupStart);
                if (!expanded)
                    return stop(DecodeStatus::ZeroDistance);
                onGroup(producedNow());
                continue;
            }
            if (ip == iend)
                return stop(DecodeStatus::Ok);
            flags = *ip++;
            tokensLeft = kTokensPerGroup;
        }
        // One token at a time, each checked: near either end, or a group split
        // between two pieces.
        if (flags & 1u) {
            if (ip == iend)
                return stop(DecodeStatus::Ok);
            *op++ = *ip++;
            --contentLeft;
        } else {
            if (!hasFirstByte_) {
                if (ip == iend)
                    return stop(DecodeStatus::Ok);
                firstByte_ = *ip++;
                hasFirstByte_ = true;
            }
            if (ip == iend)
                return stop(DecodeStatus::Ok);
            const std::uint8_t second = *ip++;
            hasFirstByte_ = false;
            const std::size_t distance = firstByte_ | std::size_t{second & 0xF0u} << 4;
            const std::size_t length = (second & 0x0Fu) + kMinMatch;
            if (distance == 0)
                return stop(DecodeStatus::ZeroDistance);
            if (length > contentLeft)
                return stop(DecodeStatus::Overrun);
            for (std::size_t i = 0; i < length; ++i)
                op[i] = op[static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(distance)];
            op += length;
            contentLeft -= length;
        }
        flags >>= 1;
        --tokensLeft;
        if (tokensLeft == 0 || contentLeft == 0) {
            tokensLeft = 0;
            onGroup(producedNow());
        }
    }
    return stop(DecodeStatus::Ok);
}

}  // namespace core
