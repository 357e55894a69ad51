#pragma once

// The reference scan's match at every position, found fast: the encoder's search.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/content_source.h"
#include "core/match_kernels.h"
#include "core/token_stream.h"

namespace core {

// The match the format's reference scan chooses at each position of one content, in
// increasing order of position: the longest match of at least 3 bytes within the
// last 4095 positions (18 virtual spaces before the data included); among equally
// long ones the farthest, except that a match as long as the whole lookahead is
// taken from the nearest place it occurs. Exactly that match, at every position.
//
// How it gets there cheaply:
//
// Text. Positions are numbered from first_ (the first of the 18 virtual spaces), at
// least kFirst, so that 0, below every window, means "none" in the index. The text
// passes through a sliding buffer of 64 KiB chunks that keeps the last kKeep
// positions behind the search and reads as zeros after the end: every read of a
// search or of the index is a plain unaligned load, without a bounds test, and the
// memory beside the content stays fixed (about 590 KB with the index), whatever its
// size. The content itself comes from a ContentSource, read front to back into the
// buffer; only the end of a run may lie further ahead (runEnd). The encoder takes
// its literals from the buffer too (text), so the content need not be in memory.
//
// Index. Every position, runs included, goes into two hash chains, one keyed by its
// 3 bytes and one by its 6: a head per key holds the newest position, and a ring of
// links, addressed by position modulo kRing, the next older position of the same key.
// Positions are indexed in aligned blocks of 16, ahead of the search: a search
// starts from the lookahead's own links, not from the heads, so what was indexed
// ahead of it is never seen, and a chain ends at the first link outside the window.
//
// Literals first. When the lookahead's own 3-byte link lies outside the window,
// nothing in the window shares its 3 bytes: a literal. One link inside the window
// that fails a 3-byte compare, and whose own link lies outside, is a hash collision:
// also a literal. Most literals are settled there: the encoder asks how many such
// literals follow (literals(), a loop that keeps to registers) and copies them out
// as its flag groups take them, without a search.
//
// Search, lookahead not a run. Every candidate that matches 6 bytes or more is on
// the 6-byte chain. Walked nearest first, each candidate's length comes from one
// 16-byte compare (two bytes more when all 16 match); the first that fills the
// lookahead ends the walk, and otherwise the farthest of the longest is kept as the
// maximum of a rank (Rank): a walk's only branch is its end, since a branch on
// each candidate's length is one the processor cannot guess. When the 6-byte chain
// gives nothing, no candidate is longer than 5: the 3-byte chain is walked to the
// window's end with one 8-byte compare each.
//
// Runs. A lookahead that opens with three equal bytes is matched against records of
// the runs of one byte (see searchRun), each made once, when the indexing finds its
// start in a block's 16-bit mask of "three equal bytes here". Records of runs that
// start at or after the lookahead (indexed ahead) are passed over.
//
// Periodic text. A full match at a distance of at most 19 stays the nearest while
// it stays full (see repeatFullMatch); the positions it passes over are indexed only
// as far back as a later window reaches.
//
// One content after another. A finder keeps its memory from one content to the next
// (start): fresh pages cost more than the search of a small file. The next content's
// positions begin a window and more past the last one's, so that whatever the index
// and the run records still hold of it lies outside every window of the new one and
// is passed over as any old position is; nothing is cleared. Only when positions
// would run out of 32 bits does the numbering begin again at kFirst, the index cleared.
//
// Internal to the encoder: token_encoder.cpp is its only includer, so that the
// search inlines into the encoding loop. `Kernel` supplies the two wide compares
// (match_kernels.h): both kernels give the same answers.
template <class Kernel>
class MatchFinder {
  public:
    // Memory for the search (about 590 KB), kept for every content started.
    MatchFinder();

    // Begins the `size` bytes of `content` (not empty; below 4 GiB - 128 KiB, the
    // reach of 32-bit positions) from its first position; the last content is
    // forgotten. The source is read until the next start.
    void start(ContentSource& content, std::size_t size);

    // The bytes of the content from `pos` on, as far as the last find or literals
    // made room for (at least kReach past that position): the encoder copies its
    // literals from here.
    const std::uint8_t* text(std::size_t pos) const {
        return at(static_cast<std::uint32_t>(pos + origin_));
    }

    // The match at `pos` with a lookahead of m bytes (3..18, at most the bytes
    // left); returns its length, 0 for none, and sets `distance` (1..4095).
    // Positions must be asked in increasing order.
    std::size_t find(std::size_t pos, std::size_t m, std::size_t& distance);

    // How many positions from `pos` on, up to `end` at most, are literals that need
    // no search: each of them, once reached, is a literal (find would return 0). 0
    // when `pos` needs a search. Asked before find, in the same order; find is
    // asked only where this returned 0.
    std::size_t literals(std::size_t pos, std::size_t end);

  private:
    static constexpr std::size_t kVirtualLead = kMaxMatch;  // spaces that may precede the data
    static constexpr std::uint32_t kFirst = 4096;           // lowest position of the first space
    static constexpr std::size_t kBlock = 16;               // positions indexed at once
    // The most content a numbering from kFirst holds: a buffer's reach past its end
    // stays within 32 bits.
    static constexpr std::uint64_t kLargestContent = (std::uint64_t{4} << 30) - (128 << 10);
    // How far past the search position any read may go: an indexed block (16 ahead),
    // a 24-byte compare, a run record's end up to 18 ahead and 18 bytes from there.
    static constexpr std::size_t kReach = 64;
    // Kept behind the search when the buffer slides: the window, and the block
    // alignment of the index when it restarts after a periodic stretch.
    static constexpr std::size_t kKeep = 4160;
    static constexpr std::size_t kChunk = std::size_t{64} << 10;
    static constexpr std::size_t kBufferSize = kKeep + kChunk + kReach;
    // A window of data without matches meets a colliding 3-byte link at one
    // position in 16 (4095 / 2^16), each a compare and a branch mispredicted in
    // the literal scan: half as many as with 2^15 heads, for 128 KB more.
    static constexpr std::size_t kHash3Bits = 16;
    static constexpr std::size_t kHash6Bits = 15;
    // Ring of chain links: longer than the window and the indexing ahead, so a link
    // inside the window is never overwritten.
    static constexpr std::size_t kRing = 8192;
    static constexpr std::size_t kRunRing = 2048;  // more runs than fit in a window
    static constexpr std::size_t kRunKeyBits = 12;
    static constexpr std::size_t kLongKey = 6;  // bytes of the second chain's key
    static constexpr std::size_t kMaxRepeatDistance = kMaxMatch + 1;  // see repeatFullMatch

    static_assert(std::endian::native == std::endian::little,
                  "the word compares count matching bytes from the low end");
    static_assert(kKeep >= kMaxDistance + kBlock + 1);
    static_assert(kRing % kBlock == 0);

    static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    static std::uint32_t Load32(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Bytes that a and b have in common from the start, at most `limit` (<= 8).
    static std::size_t ShortPrefix(const std::uint8_t* a, const std::uint8_t* b,
                                   std::size_t limit) {
        const std::uint64_t diff = Load64(a) ^ Load64(b);
        const std::size_t n = diff == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(diff)) >> 3;
        return n < limit ? n : limit;
    }

    // A candidate's rank in a walk, for a maximum kept without a branch for the
    // processor to guess: longer first, then farther. The length is the high half,
    // ~c the low (the farther, the larger; never 0 for a position). Rank(n, ~0u)
    // stands for none yet, below every candidate of n bytes or more.
    static std::uint64_t Rank(std::size_t length, std::uint32_t c) {
        return std::uint64_t{length} << 32 | ~c;
    }
    // The best candidate on a chain of links for the lookahead at t of m bytes, as
    // a rank: walked nearest first, the first whose length (lengthOf) fills the
    // lookahead, else the farthest of the longest of at least `least` bytes;
    // Rank(least, ~0u) when there is none.
    template <class LengthOf>
    static std::uint64_t BestOnChain(const std::uint32_t* links, std::uint32_t t, std::size_t m,
                                     std::size_t least, LengthOf lengthOf) {
        std::uint64_t best = Rank(least, ~0u);
        for (std::uint32_t c = links[t % kRing]; InWindow(c, t); c = links[c % kRing]) {
            const std::size_t length = lengthOf(c);
            if (length == m)
                return Rank(m, c);  // the nearest full match
            best = std::max(best, Rank(length, c));
        }
        return best;
    }
    // The position ranked (0: none) and its length.
    static std::uint32_t RankedPosition(std::uint64_t rank) {
        return static_cast<std::uint32_t>(rank) != 0 ? ~static_cast<std::uint32_t>(rank) : 0;
    }
    static std::size_t RankedLength(std::uint64_t rank) {
        return static_cast<std::size_t>(rank >> 32);
    }

    static std::size_t Hash3(std::uint64_t word) {
        return static_cast<std::size_t>(((static_cast<std::uint32_t>(word) << 8) * 2654435761u) >>
                                        (32 - kHash3Bits));
    }

    static std::size_t Hash6(std::uint64_t word) {
        return static_cast<std::size_t>(((word << (64 - 8 * kLongKey)) * 0x9E3779B97F4A7C15ull) >>
                                        (64 - kHash6Bits));
    }

    static std::size_t RunKey(std::uint8_t byte, std::uint8_t next) {
        return ((std::uint32_t{byte} << 8 | next) * 2654435761u) >> (32 - kRunKeyBits);
    }

    static bool IsRunStart(std::uint32_t word) {
        return (word & 0xFFFFFFu) == 0x010101u * (word & 0xFF);
    }

    // One run of a byte repeated at least three times: [start, end) in positions
    // (end is the first position holding another byte, or the end of the text).
    // Runs are numbered from 1 in the order they are found.
    // Positions are unsigned: they reach past 2^31 for content near 2 GiB.
    struct Run {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t prevSameByte;  // the run of the same byte before it
        std::uint32_t nextSameByte;  // the one after it, once there is one
        std::uint32_t prevSameKey;   // the run before it of the same byte and next byte
        std::uint8_t byte;
    };

    std::size_t search(std::uint32_t t, std::size_t m, std::uint32_t& from);
    std::size_t searchChains(std::uint32_t t, std::size_t m, std::uint32_t& from);
    std::size_t searchRun(std::uint32_t t, std::size_t m, std::uint32_t& from);
    std::size_t repeatFullMatch(std::uint32_t t) const;
    void indexUpTo(std::uint32_t t);
    void indexBlock(std::uint32_t start);
    void addRun(std::uint32_t start);
    std::uint32_t runEnd(std::uint32_t t, std::uint8_t byte) const;
    std::uint8_t textByte(std::uint32_t t) const;
    void slide(std::uint32_t t);
    void fill(std::uint8_t* dst, std::uint32_t from, std::uint32_t to) const;
    void clearIndex();

    bool live(std::uint32_t id) const { return id != 0 && id + kRunRing >= nextRun_; }
    Run& run(std::uint32_t id) { return runs_[id % kRunRing]; }
    std::uint32_t oldestLiveRun(std::uint8_t byte, std::uint32_t floor, std::uint32_t t);

    const std::uint8_t* at(std::uint32_t t) const { return buffer_.get() + (t - bufferBase_); }
    // Whether position c (0: none) lies in the window of t: as no position is below
    // kFirst > kMaxDistance, that is c + kMaxDistance >= t.
    static bool InWindow(std::uint32_t c, std::uint32_t t) {
        static_assert(kFirst > kMaxDistance);
        return c + static_cast<std::uint32_t>(kMaxDistance) >= t;
    }
    std::uint32_t windowStart(std::uint32_t t) const {
        return t - kMaxDistance > first_ ? t - static_cast<std::uint32_t>(kMaxDistance) : first_;
    }

    // How far ahead runEnd reads the content at a time.
    static constexpr std::size_t kRunScan = std::size_t{64} << 10;
    static_assert(kRunScan <= ContentSource::kLongestView &&
                  kBufferSize <= ContentSource::kLongestView);

    ContentSource* content_ = nullptr;
    std::uint32_t first_ = kFirst;                  // position of the first space
    std::uint32_t origin_ = kFirst + kVirtualLead;  // of the first data byte
    std::uint32_t textEnd_ = 0;                     // first position after the data (0: none yet)

    // Left uninitialized where nothing is read before it is written, so that a small
    // content costs no more memory than it touches.
    template <class T>
    using Array = std::unique_ptr<T[]>;

    // buffer_[i] holds position bufferBase_ + i, for positions below bufferLimit_
    // (or up to kReach past the data, when that comes first).
    Array<std::uint8_t> buffer_;
    std::uint32_t bufferBase_ = kFirst;
    std::uint32_t bufferLimit_ = kFirst;

    // The chains: the newest position of each key, and by position modulo kRing the
    // next older position of the same key (0: none).
    std::vector<std::uint32_t> head3_;
    std::vector<std::uint32_t> head6_;
    Array<std::uint32_t> link3_;  // read only at positions indexed
    Array<std::uint32_t> link6_;
    std::uint32_t indexed_ = kFirst;  // positions below this are indexed (a block boundary)
    unsigned runCarry_ = 0;           // whether the last indexed position opens three equal bytes

    Array<Run> runs_;  // read only by live ids
    std::uint32_t nextRun_ = 1;
    std::array<std::uint32_t, 256> runHead_{};  // newest run of each byte
    std::array<std::uint32_t, 256> runTail_{};  // oldest run of each byte still of use
    std::vector<std::uint32_t> runKeyHead_;     // newest run by byte and next byte

    // Distance (at most 19) of the last match when it filled a whole 18-byte
    // lookahead; 0 otherwise. See repeatFullMatch.
    std::uint32_t lastFullDistance_ = 0;
};

template <class Kernel>
MatchFinder<Kernel>::MatchFinder()
    : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)),
      head3_(std::size_t{1} << kHash3Bits, 0),
      head6_(std::size_t{1} << kHash6Bits, 0),
      link3_(std::make_unique_for_overwrite<std::uint32_t[]>(kRing)),
      link6_(std::make_unique_for_overwrite<std::uint32_t[]>(kRing)),
      runs_(std::make_unique_for_overwrite<Run[]>(kRunRing)),
      runKeyHead_(std::size_t{1} << kRunKeyBits, 0) {}

template <class Kernel>
void MatchFinder<Kernel>::clearIndex() {
    std::fill(head3_.begin(), head3_.end(), 0);
    std::fill(head6_.begin(), head6_.end(), 0);
    std::fill(runKeyHead_.begin(), runKeyHead_.end(), 0);
    runHead_.fill(0);
    runTail_.fill(0);
    nextRun_ = 1;
}

template <class Kernel>
void MatchFinder<Kernel>::start(ContentSource& content, std::size_t size) {
    // Past the last content's every position (indexed, or in a run record) by more
    // than a window, on a block boundary.
    std::uint64_t first = kFirst;
    if (textEnd_ != 0) {
        const std::uint64_t last = std::max(indexed_, textEnd_);
        first = (last + kKeep + kBlock - 1) & ~std::uint64_t{kBlock - 1};
        if (first - kFirst + size > kLargestContent) {
            first = kFirst;
            clearIndex();
        }
    }
    content_ = &content;
    first_ = static_cast<std::uint32_t>(first);
    origin_ = first_ + static_cast<std::uint32_t>(kVirtualLead);
    textEnd_ = origin_ + static_cast<std::uint32_t>(size);
    indexed_ = first_;
    runCarry_ = 0;
    lastFullDistance_ = 0;
    bufferBase_ = first_;
    bufferLimit_ = first_ + static_cast<std::uint32_t>(kBufferSize);
    fill(buffer_.get(), first_,
         std::min(bufferLimit_, textEnd_ + static_cast<std::uint32_t>(kReach)));
}

// Writes positions [from, to) into dst: spaces, the data, zeros after it.
template <class Kernel>
void MatchFinder<Kernel>::fill(std::uint8_t* dst, std::uint32_t from, std::uint32_t to) const {
    for (; from < to && from < origin_; ++from)
        *dst++ = kVirtualByte;
    if (from < textEnd_ && from < to) {
        const std::uint32_t upTo = std::min(to, textEnd_);
        std::memcpy(dst, content_->view(from - origin_, upTo - from), upTo - from);
        dst += upTo - from;
        from = upTo;
    }
    if (from < to)
        std::memset(dst, 0, to - from);
}

// Moves the last kKeep positions before t to the front and reads the next chunk.
template <class Kernel>
void MatchFinder<Kernel>::slide(std::uint32_t t) {
    const std::uint32_t base = t - static_cast<std::uint32_t>(kKeep);
    // Only a buffer filled to its limit slides: the data goes on beyond it.
    std::memmove(buffer_.get(), at(base), bufferLimit_ - base);
    const std::uint32_t limit = base + static_cast<std::uint32_t>(kBufferSize);
    fill(buffer_.get() + (bufferLimit_ - base), bufferLimit_,
         std::min(limit, textEnd_ + static_cast<std::uint32_t>(kReach)));
    bufferBase_ = base;
    bufferLimit_ = limit;
}

template <class Kernel>
std::uint8_t MatchFinder<Kernel>::textByte(std::uint32_t t) const {
    if (t < origin_)
        return kVirtualByte;
    if (t >= textEnd_)
        return 0;
    return t >= bufferBase_ && t < bufferLimit_ ? *at(t) : *content_->view(t - origin_, 1);
}

// The first position at or after t that does not hold `byte` (the text's end at most).
template <class Kernel>
std::uint32_t MatchFinder<Kernel>::runEnd(std::uint32_t t, std::uint8_t byte) const {
    while (t < origin_ && byte == kVirtualByte)
        ++t;
    if (t < origin_)
        return t;
    const std::size_t n = textEnd_ - origin_;
    const std::uint64_t same = 0x0101010101010101ull * byte;
    // A stretch at a time: a run may reach far past the buffer.
    for (std::size_t from = t - origin_; from < n;) {
        const std::size_t length = std::min(n - from, kRunScan);
        const std::uint8_t* const data = content_->view(from, length);
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            if (const std::uint64_t diff = Load64(data + i) ^ same)
                return origin_ +
                       static_cast<std::uint32_t>(
                           from + i + (static_cast<std::size_t>(std::countr_zero(diff)) >> 3));
        }
        while (i < length && data[i] == byte)
            ++i;
        if (i < length)
            return origin_ + static_cast<std::uint32_t>(from + i);
        from += length;
    }
    return textEnd_;
}

template <class Kernel>
void MatchFinder<Kernel>::addRun(std::uint32_t start) {
    const std::uint8_t byte = textByte(start);
    const std::uint32_t end = runEnd(start, byte);
    const std::size_t key = RunKey(byte, textByte(end));
    const std::uint32_t id = nextRun_++;
    const std::uint32_t before = live(runHead_[byte]) ? runHead_[byte] : 0;
    const std::uint32_t beforeKey = live(runKeyHead_[key]) ? runKeyHead_[key] : 0;
    if (before != 0)
        run(before).nextSameByte = id;
    run(id) = Run{start, end, before, 0, beforeKey, byte};
    runHead_[byte] = id;
    runKeyHead_[key] = id;
    if (before == 0)
        runTail_[byte] = id;  // else a dead tail is found again from the head
}

// The oldest run of `byte` with a position of three run bytes at or after `floor`
// and a start before t; 0 when there is none.
template <class Kernel>
std::uint32_t MatchFinder<Kernel>::oldestLiveRun(std::uint8_t byte, std::uint32_t floor,
                                                 std::uint32_t t) {
    std::uint32_t id = runTail_[byte];
    if (!live(id)) {
        id = runHead_[byte];
        if (!live(id))
            return 0;
        while (live(run(id).prevSameByte) && run(run(id).prevSameByte).end >= floor + kMinMatch)
            id = run(id).prevSameByte;
    }
    while (id != 0 && run(id).end < floor + kMinMatch)
        id = run(id).nextSameByte;
    runTail_[byte] = id;
    return id != 0 && run(id).start < t ? id : 0;
}

// Indexes the 16 positions from `start` (a block boundary) and records the runs
// that open among them.
template <class Kernel>
void MatchFinder<Kernel>::indexBlock(std::uint32_t start) {
    const std::uint8_t* const text = at(start);
    std::uint32_t* const head3 = head3_.data();
    std::uint32_t* const head6 = head6_.data();
    // A block never wraps round the ring: both are powers of two.
    std::uint32_t* const link3 = link3_.get() + start % kRing;
    std::uint32_t* const link6 = link6_.get() + start % kRing;
#pragma GCC unroll 16
    for (std::uint32_t i = 0; i < kBlock; ++i) {
        const std::uint64_t word = Load64(text + i);
        const std::size_t key3 = Hash3(word);
        const std::size_t key6 = Hash6(word);
        link3[i] = head3[key3];
        link6[i] = head6[key6];
        head3[key3] = start + i;
        head6[key6] = start + i;
    }
    // Three equal bytes at each position; none where the three reach past the data
    // (the zeros there are no run).
    unsigned mask = Kernel::RunMask(text);
    if (start + kBlock + 2 > textEnd_)
        mask &= textEnd_ >= start + 2 ? (1u << (textEnd_ - start - 2)) - 1 : 0;
    unsigned opens = mask & ~(mask << 1 | runCarry_);
    runCarry_ = mask >> (kBlock - 1) & 1;
    while (opens != 0) {
        addRun(start + static_cast<std::uint32_t>(std::countr_zero(opens)));
        opens &= opens - 1;
    }
}

// Indexes every position up to t at least. No later search looks further back than
// the window of this one, so what a stretch of repeated full matches passed over is
// indexed only from there.
template <class Kernel>
void MatchFinder<Kernel>::indexUpTo(std::uint32_t t) {
    if (indexed_ + kMaxDistance < t) {
        indexed_ = (t - static_cast<std::uint32_t>(kMaxDistance)) & ~std::uint32_t{kBlock - 1};
        runCarry_ = 0;  // a run cut here starts at or before the window: the same to a search
    }
    while (indexed_ <= t) {
        indexBlock(indexed_);
        indexed_ += kBlock;
    }
}

// Inside periodic data each search finds the whole 18-byte lookahead again at the
// distance p of the last search, 18 bytes back, and the reference scan takes the
// nearest such place. With p <= 19 that is p again whenever the match at p is full:
// - a nearer full match at d < p makes the text from t - d to t + 18 have the
//   periods d and p; as 18 >= p - gcd(d, p) it has period gcd(d, p) (Fine and
//   Wilf), so the nearest full match lies at a divisor of p;
// - whether a divisor of p matches in full depends only on the repeating unit, not
//   on where in it the search starts (18 bytes cover every residue mod p, and for
//   p = 19 only a constant unit has period 1), and at the last search, in the same
//   unit, p was the nearest.
// Returns 0 when the match at p is not full; then the index decides.
template <class Kernel>
std::size_t MatchFinder<Kernel>::repeatFullMatch(std::uint32_t t) const {
    const std::uint32_t p = lastFullDistance_;
    return Kernel::Prefix(at(t - p), at(t), kMaxMatch) == kMaxMatch ? p : 0;
}

template <class Kernel>
inline std::size_t MatchFinder<Kernel>::find(std::size_t pos, std::size_t m,
                                             std::size_t& distance) {
    const auto t = static_cast<std::uint32_t>(pos + origin_);
    if (t + kReach > bufferLimit_)
        slide(t);
    if (m == kMaxMatch && lastFullDistance_ != 0) {
        if (const std::size_t d = repeatFullMatch(t)) {
            distance = d;
            return kMaxMatch;
        }
    }
    std::uint32_t from = 0;
    const std::size_t length = search(t, m, from);
    lastFullDistance_ = length == kMaxMatch && t - from <= kMaxRepeatDistance ? t - from : 0;
    distance = t - from;
    return length;
}

// The loop that most positions of data with few matches go through: it keeps to
// registers, stops where the buffer needs to slide, and indexes as it goes.
template <class Kernel>
inline std::size_t MatchFinder<Kernel>::literals(std::size_t pos, std::size_t end) {
    if (lastFullDistance_ != 0)
        return 0;  // inside periodic text: find settles it, most often without the index
    const auto first = static_cast<std::uint32_t>(pos + origin_);
    std::uint32_t stop = static_cast<std::uint32_t>(end + origin_);
    if (stop + kReach > bufferLimit_)
        stop = bufferLimit_ > first + kReach ? bufferLimit_ - static_cast<std::uint32_t>(kReach)
                                             : first;
    const std::uint32_t* const link3 = link3_.get();
    // Whether position u of the text at base needs no search.
    const auto literal = [link3](const std::uint8_t* text, std::uint32_t base, std::uint32_t u) {
        const std::uint32_t c = link3[u % kRing];
        if (!InWindow(c, u))
            return true;
        // The one position of its key in the window may be a hash collision.
        return ((Load32(text + (c - base)) ^ Load32(text + (u - base))) & 0xFFFFFFu) != 0 &&
               !InWindow(link3[c % kRing], u);
    };
    std::uint32_t t = first;
    while (t < stop) {
        if (indexed_ <= t)
            indexUpTo(t);
        const std::uint8_t* const text = buffer_.get();
        const std::uint32_t base = bufferBase_;
        const std::uint32_t blockStop = std::min(stop, indexed_);
        // One at a time to the next block: where matches are dense that settles it.
        const std::uint32_t aligned = std::min(
            (t + static_cast<std::uint32_t>(kBlock) - 1) & ~std::uint32_t{kBlock - 1}, blockStop);
        for (; t < aligned; ++t) {
            if (!literal(text, base, t))
                return t - first;
        }
        // Then a block at a time: the positions whose own link lies in their window,
        // before blockStop, are the ones to look at.
        for (; t < blockStop; t += kBlock) {
            unsigned near = Kernel::NearLinks(link3 + t % kRing, t);
            if (blockStop - t < kBlock)
                near &= (1u << (blockStop - t)) - 1;
            for (; near != 0; near &= near - 1) {
                const std::uint32_t u = t + static_cast<std::uint32_t>(std::countr_zero(near));
                if (!literal(text, base, u))
                    return u - first;
            }
        }
    }
    return std::min(t, stop) - first;
}

template <class Kernel>
inline std::size_t MatchFinder<Kernel>::search(std::uint32_t t, std::size_t m,
                                               std::uint32_t& from) {
    if (indexed_ <= t)
        indexUpTo(t);
    if (IsRunStart(Load32(at(t))))
        return searchRun(t, m, from);
    return searchChains(t, m, from);
}

template <class Kernel>
inline std::size_t MatchFinder<Kernel>::searchChains(std::uint32_t t, std::size_t m,
                                                     std::uint32_t& from) {
    // Locals only: `from` could otherwise alias the members a walk reads.
    const std::uint8_t* const text = buffer_.get();
    const std::uint32_t base = bufferBase_;
    const std::uint8_t* const look = text + (t - base);
    const std::uint32_t* const link3 = link3_.get();
    // A walk's result: the position ranked (0: none), its length as the return.
    const auto answer = [&from](std::uint64_t best) -> std::size_t {
        from = RankedPosition(best);
        return from != 0 ? RankedLength(best) : 0;
    };
    if (m >= kLongKey) {
        // Shorter ones on the 6-byte chain are hash collisions.
        const std::uint64_t best = BestOnChain(link6_.get(), t, m, kLongKey, [&](std::uint32_t c) {
            return Kernel::Prefix(text + (c - base), look, m);
        });
        if (RankedPosition(best) != 0)
            return answer(best);
        // Every candidate in the window that matches 6 bytes or more is on the chain
        // just walked: those left match 5 bytes at most, whatever the lookahead.
        // So no two words compared here are equal, and the top bit set changes no
        // count.
        const std::uint64_t lookWord = Load64(look);
        constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
        return answer(BestOnChain(link3, t, m, kMinMatch, [&](std::uint32_t c) {
            return static_cast<std::size_t>(
                std::countr_zero((Load64(text + (c - base)) ^ lookWord) | kTopBit) >> 3);
        }));
    }
    // A lookahead of 3 to 5 bytes.
    return answer(BestOnChain(link3, t, m, kMinMatch, [&](std::uint32_t c) {
        return ShortPrefix(text + (c - base), look, m);
    }));
}

// The lookahead opens with a run of R >= 3 bytes b. Only positions inside runs of b
// can match three bytes, and each run [s, e) decides its candidates by its length:
// a candidate c sees e - c bytes b, then another byte. So within the window,
// - c = e - R sees exactly the lookahead's run and may go on matching after it: the
//   only candidates longer than R are these, of runs followed by the byte that
//   follows the lookahead's run, chained by that pair of bytes;
// - otherwise the longest is R, from the start of the oldest run at least R long;
// - otherwise every run is shorter than R and the longest, oldest one wins.
// A lookahead of nothing but b (R = m) takes the nearest place with m bytes b.
// Runs that start at or after the lookahead were recorded by the indexing ahead of
// it: each test below passes them over.
template <class Kernel>
std::size_t MatchFinder<Kernel>::searchRun(std::uint32_t t, std::size_t m, std::uint32_t& from) {
    const std::uint8_t* const look = at(t);
    const std::uint8_t b = look[0];
    const std::size_t length = std::min(m, Kernel::Prefix(look, look + 1, m - 1) + 1);
    const std::uint32_t floor = windowStart(t);
    const auto signedT = static_cast<std::int64_t>(t);
    const auto signedFloor = static_cast<std::int64_t>(floor);

    if (length == m) {
        for (std::uint32_t id = runHead_[b]; live(id); id = run(id).prevSameByte) {
            const Run& r = run(id);
            if (r.end < signedFloor + static_cast<std::int64_t>(kMinMatch))
                break;
            const std::int64_t lo = std::max<std::int64_t>(r.start, signedFloor);
            const std::int64_t c =
                std::min<std::int64_t>(signedT - 1, r.end - static_cast<std::int64_t>(m));
            if (c >= lo) {
                from = static_cast<std::uint32_t>(c);
                return m;
            }
        }
    } else {
        const std::uint8_t* const after = look + length;
        const auto signedLength = static_cast<std::int64_t>(length);
        std::size_t found = 0;
        for (std::uint32_t id = runKeyHead_[RunKey(b, after[0])]; live(id);
             id = run(id).prevSameKey) {
            const Run& r = run(id);
            const std::int64_t c = r.end - signedLength;
            if (c < signedFloor)
                break;
            if (r.byte != b || c < r.start || c >= signedT)
                continue;
            const std::size_t reach = length + Kernel::Prefix(at(r.end), after, m - length);
            if (reach > length && reach >= found) {
                found = reach;
                from = static_cast<std::uint32_t>(c);
                if (reach == m)
                    break;
            }
        }
        if (found != 0)
            return found;
    }

    // No candidate goes past the run: oldest first, the first run at least as long
    // as the lookahead's, else the longest.
    std::size_t best = kMinMatch - 1;
    for (std::uint32_t id = oldestLiveRun(b, floor, t); id != 0; id = run(id).nextSameByte) {
        const Run& r = run(id);
        if (r.start >= signedT)
            break;
        const std::int64_t lo = std::max<std::int64_t>(r.start, signedFloor);
        const auto reach = static_cast<std::size_t>(r.end - lo);
        if (reach >= length && length < m) {
            from = static_cast<std::uint32_t>(lo);
            return length;
        }
        if (reach > best) {
            best = reach;
            from = static_cast<std::uint32_t>(lo);
        }
    }
    return best >= kMinMatch ? best : 0;
}

}  // namespace core
