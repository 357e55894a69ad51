#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "token_stream.h"

namespace core {

// The match the format's reference scan chooses at each position of one content, in
// increasing order of position: the longest match of at least 3 bytes within the
// last 4095 positions (18 virtual spaces before the data included); among equally
// long ones the farthest, except that a match as long as the whole lookahead is
// taken from the nearest place it occurs.
//
// Reads the content in place and never copies it: only the first and the last few
// kilobytes are held again, padded, so that word-wide reads near either end stay
// inside a buffer. Memory beside the content is a fixed ~650 KiB.
//
// Internal to the encoder: token_encoder.cpp is its only includer, so that the
// search inlines into the encoding loop.
class MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> content);

    // The match at `pos` with a lookahead of m bytes (3..18, at most the bytes
    // left); returns its length, 0 for none, and sets `distance` (1..4095).
    // Positions must be asked in increasing order.
    std::size_t find(std::size_t pos, std::size_t m, std::size_t& distance);

  private:
    static constexpr std::size_t kRunRing = 2048;           // more runs than fit in a window
    static constexpr std::size_t kVirtualLead = kMaxMatch;  // spaces that may precede the data
    static constexpr std::size_t kHash3Bits = 15;
    static constexpr std::size_t kHash6Bits = 15;
    static constexpr std::size_t kRunKeyBits = 12;
    // Ring of chain links: longer than the window, so it never wraps onto itself.
    static constexpr std::size_t kRing = 4096;
    static constexpr std::size_t kSlack = 32;          // lets every compare read three whole words
    static constexpr std::size_t kEdge = kRing + 256;  // content held again at each end
    static constexpr std::size_t kLongKey = 6;         // bytes of the second chain's key
    static constexpr std::size_t kMaxRepeatDistance = kMaxMatch + 1;  // see repeatFullMatch

    static_assert(std::endian::native == std::endian::little,
                  "the word compares count matching bytes from the low end");

    static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Bytes that a and b have in common from the start, at most `limit` (<= 18). Reads
    // 24 bytes of each and decides without branches: how far a candidate matches is
    // what a search cannot predict.
    static std::size_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b,
                                    std::size_t limit) {
        const auto l0 = static_cast<std::size_t>(std::countr_zero(Load64(a) ^ Load64(b))) >> 3;
        const auto l1 =
            static_cast<std::size_t>(std::countr_zero(Load64(a + 8) ^ Load64(b + 8))) >> 3;
        const auto l2 =
            static_cast<std::size_t>(std::countr_zero(Load64(a + 16) ^ Load64(b + 16))) >> 3;
        const std::size_t beyond8 = l1 < 8 ? 8 + l1 : 16 + l2;
        const std::size_t n = l0 < 8 ? l0 : beyond8;
        return n < limit ? n : limit;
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

    // A chain link: how far back the next older member of the chain lies, or 0 when it
    // lies beyond any window that can reach this member.
    static std::uint16_t Link(std::size_t position, std::int64_t older) {
        const std::int64_t d = static_cast<std::int64_t>(position) - older;
        return d <= static_cast<std::int64_t>(kMaxDistance) ? static_cast<std::uint16_t>(d) : 0;
    }

    static bool IsRunStart(std::uint64_t word) {
        return (static_cast<std::uint32_t>(word) & 0xFFFFFFu) == 0x010101u * (word & 0xFF);
    }

    // One run of a byte repeated at least three times: [start, end) in virtual
    // positions (end is the first position holding another byte, or the end of
    // the text). Runs are numbered from 1 in the order they are found.
    // Virtual positions run 18 past the content's end, so a content of up to
    // 2 GiB - 1 bytes needs more than 32 signed bits for them.
    struct Run {
        std::int64_t start;
        std::int64_t end;
        std::uint32_t prevSameByte;  // the run of the same byte before it
        std::uint32_t nextSameByte;  // the one after it, once there is one
        std::uint32_t prevSameKey;   // the run before it of the same byte and next byte
        std::uint8_t byte;
    };

    std::size_t search(std::size_t v, std::size_t m, std::size_t& from);
    std::size_t searchChains(std::size_t v, std::size_t m, std::size_t key3, std::size_t key6,
                             std::size_t& from);
    std::size_t searchRun(std::size_t v, std::size_t m, std::size_t& from);
    std::size_t repeatFullMatch(std::size_t v) const;
    void insertUpTo(std::size_t end);
    void index(std::size_t i, std::size_t key3, std::size_t key6);
    void addRun(std::size_t start);
    std::size_t runEnd(std::size_t v, std::uint8_t byte) const;
    std::uint8_t virtualByte(std::size_t v) const;

    bool live(std::uint32_t id) const { return id != 0 && id + kRunRing >= nextRun_; }
    Run& run(std::uint32_t id) { return runs_[id % kRunRing]; }
    std::uint32_t oldestLiveRun(std::uint8_t byte, std::size_t floor);

    const std::uint8_t* at(std::size_t v) const { return origin_ + (v - shift_); }
    void enterSpan(std::size_t v);

    std::span<const std::uint8_t> content_;
    std::size_t textEnd_;  // virtual end: spaces + content

    // Where the text is read from: at(v) = origin_ + (v - shift_), valid for v
    // below spanEnd_. The first and last spans are padded copies of the content's
    // ends; the middle one is the content itself.
    const std::uint8_t* origin_ = nullptr;
    std::size_t shift_ = 0;
    std::size_t spanEnd_ = 0;
    std::vector<std::uint8_t> head_;
    std::vector<std::uint8_t> tail_;

    // Hash chains by three and by six bytes over positions outside runs: the newest
    // member of each, and by position modulo the ring how far back the next older
    // member of each chain lies (0: out of reach).
    struct Links {
        std::uint16_t three;
        std::uint16_t six;
    };
    std::vector<std::int64_t> head3_;
    std::vector<std::int64_t> head6_;
    std::vector<Links> links_;
    std::size_t inserted_ = 0;  // virtual positions below this are indexed
    std::size_t runCover_ = 0;  // positions below this inside the last run need no index

    std::vector<Run> runs_;
    std::uint32_t nextRun_ = 1;
    std::array<std::uint32_t, 256> runHead_{};  // newest run of each byte
    std::array<std::uint32_t, 256> runTail_{};  // oldest run of each byte still of use
    std::vector<std::uint32_t> runKeyHead_;     // newest run by byte and next byte

    // Distance (at most 19) of the last match when it filled a whole 18-byte
    // lookahead; 0 otherwise. See repeatFullMatch.
    std::size_t lastFullDistance_ = 0;
};

// Positions are indexes into the virtual text: kVirtualLead spaces, then the content.
//
// A search visits candidates from the nearest to the farthest, as the reference scan
// does, keeps the farthest of the longest, and stops at the first one that fills
// the lookahead. Positions are indexed in two ways:
// - a position whose three bytes are not all the same goes into a hash chain of its
//   three bytes and one of its six: every candidate that matches six bytes or more
//   is on the shorter six-byte chain, so when it holds one the longest match and its
//   farthest place are found there; only a search whose longest match is shorter
//   walks the three-byte chain;
// - a run of one byte repeated three times or more is kept whole, as one record
//   (see searchRun), so a long run costs one record and its inside no index work.
inline MatchFinder::MatchFinder(std::span<const std::uint8_t> content)
    : content_(content),
      textEnd_(kVirtualLead + content.size()),
      head3_(std::size_t{1} << kHash3Bits, -1),
      head6_(std::size_t{1} << kHash6Bits, -1),
      links_(kRing),
      runs_(kRunRing),
      runKeyHead_(std::size_t{1} << kRunKeyBits, 0) {
    const std::size_t take = std::min(content.size(), kEdge + kSlack);
    head_.assign(kVirtualLead, kVirtualByte);
    head_.insert(head_.end(), content.begin(), content.begin() + static_cast<std::ptrdiff_t>(take));
    head_.resize(head_.size() + kSlack, 0);
    origin_ = head_.data();
    shift_ = 0;
    spanEnd_ = take == content.size() ? std::numeric_limits<std::size_t>::max()
                                      : kVirtualLead + take - kSlack;
}

// Moves to the span that holds v and the window before it: the content itself in
// the middle, a padded copy of its last bytes at the end.
inline void MatchFinder::enterSpan(std::size_t v) {
    const std::size_t middleEnd = textEnd_ - kSlack;
    if (v < middleEnd) {
        origin_ = content_.data();
        shift_ = kVirtualLead;
        spanEnd_ = middleEnd;
        return;
    }
    const std::size_t take = kEdge + kSlack;  // the content is longer than the head span
    const std::size_t n = content_.size();
    tail_.assign(content_.begin() + static_cast<std::ptrdiff_t>(n - take), content_.end());
    tail_.resize(take + kSlack, 0);
    origin_ = tail_.data();
    shift_ = textEnd_ - take;
    spanEnd_ = std::numeric_limits<std::size_t>::max();
}

inline std::uint8_t MatchFinder::virtualByte(std::size_t v) const {
    if (v < kVirtualLead)
        return kVirtualByte;
    return v < textEnd_ ? content_[v - kVirtualLead] : 0;
}

// The first position at or after v that does not hold `byte` (the text's end at most).
inline std::size_t MatchFinder::runEnd(std::size_t v, std::uint8_t byte) const {
    while (v < kVirtualLead && byte == kVirtualByte)
        ++v;
    if (v < kVirtualLead)
        return v;
    const std::uint8_t* const data = content_.data();
    const std::size_t n = content_.size();
    const std::uint64_t same = 0x0101010101010101ull * byte;
    std::size_t i = v - kVirtualLead;
    for (; i + 8 <= n; i += 8) {
        if (const std::uint64_t diff = Load64(data + i) ^ same)
            return kVirtualLead + i + (static_cast<std::size_t>(std::countr_zero(diff)) >> 3);
    }
    while (i < n && data[i] == byte)
        ++i;
    return kVirtualLead + i;
}

inline void MatchFinder::addRun(std::size_t start) {
    const std::uint8_t byte = virtualByte(start);
    const std::size_t end = runEnd(start, byte);
    const std::size_t key = RunKey(byte, virtualByte(end));
    const std::uint32_t id = nextRun_++;
    const std::uint32_t before = live(runHead_[byte]) ? runHead_[byte] : 0;
    const std::uint32_t beforeKey = live(runKeyHead_[key]) ? runKeyHead_[key] : 0;
    if (before != 0)
        run(before).nextSameByte = id;
    run(id) = Run{static_cast<std::int64_t>(start),
                  static_cast<std::int64_t>(end),
                  before,
                  0,
                  beforeKey,
                  byte};
    runHead_[byte] = id;
    runKeyHead_[key] = id;
    if (before == 0)
        runTail_[byte] = id;  // else a dead tail is found again from the head
    runCover_ = end - 2;      // the last two positions start no run of three
}

// The oldest run of `byte` with a position of three run bytes at or after `floor`;
// 0 when there is none.
inline std::uint32_t MatchFinder::oldestLiveRun(std::uint8_t byte, std::size_t floor) {
    std::uint32_t id = runTail_[byte];
    if (!live(id)) {
        id = runHead_[byte];
        if (!live(id))
            return 0;
        while (live(run(id).prevSameByte) &&
               static_cast<std::size_t>(run(run(id).prevSameByte).end) >= floor + kMinMatch)
            id = run(id).prevSameByte;
    }
    while (id != 0 && static_cast<std::size_t>(run(id).end) < floor + kMinMatch)
        id = run(id).nextSameByte;
    runTail_[byte] = id;
    return id;
}

inline void MatchFinder::index(std::size_t i, std::size_t key3, std::size_t key6) {
    links_[i % kRing] = Links{Link(i, head3_[key3]), Link(i, head6_[key6])};
    head3_[key3] = static_cast<std::int64_t>(i);
    head6_[key6] = static_cast<std::int64_t>(i);
}

inline void MatchFinder::insertUpTo(std::size_t end) {
    // No later search looks further back than the window of this one, so what a
    // stretch of repeated full matches passed over need not be indexed.
    if (end > kMaxDistance && inserted_ < end - kMaxDistance)
        inserted_ = end - kMaxDistance;
    std::size_t i = std::max(inserted_, runCover_);
    while (i < end) {
        const std::uint64_t word = Load64(at(i));
        if (IsRunStart(word)) {
            addRun(i);
            i = runCover_;
            continue;
        }
        index(i, Hash3(word), Hash6(word));
        ++i;
    }
    inserted_ = std::max(i, end);
}

// Inside periodic data each search finds the whole 18-byte lookahead again at the
// distance p of the last search, 18 bytes back, and the reference scan takes the
// nearest such place. With p <= 19 that is p again whenever the match at p is full:
// - a nearer full match at d < p makes the text from v - d to v + 18 have the
//   periods d and p; as 18 >= p - gcd(d, p) it has period gcd(d, p) (Fine and
//   Wilf), so the nearest full match lies at a divisor of p;
// - whether a divisor of p matches in full depends only on the repeating unit, not
//   on where in it the search starts (18 bytes cover every residue mod p, and for
//   p = 19 only a constant unit has period 1), and at the last search, in the same
//   unit, p was the nearest.
// Returns 0 when the match at p is not full; then the index decides.
inline std::size_t MatchFinder::repeatFullMatch(std::size_t v) const {
    const std::size_t p = lastFullDistance_;
    return CommonPrefix(at(v - p), at(v), kMaxMatch) == kMaxMatch ? p : 0;
}

inline std::size_t MatchFinder::find(std::size_t pos, std::size_t m, std::size_t& distance) {
    const std::size_t v = pos + kVirtualLead;
    if (v >= spanEnd_)
        enterSpan(v);
    std::size_t from = 0;
    std::size_t length = 0;
    if (m == kMaxMatch && lastFullDistance_ != 0) {
        if (const std::size_t d = repeatFullMatch(v)) {
            distance = d;
            return kMaxMatch;
        }
    }
    length = search(v, m, from);
    lastFullDistance_ = length == kMaxMatch && v - from <= kMaxRepeatDistance ? v - from : 0;
    distance = v - from;
    return length;
}

inline std::size_t MatchFinder::search(std::size_t v, std::size_t m, std::size_t& from) {
    insertUpTo(v);
    const std::uint8_t* const look = at(v);
    const std::uint64_t word = Load64(look);
    if (IsRunStart(word))
        return searchRun(v, m, from);
    const std::size_t key3 = Hash3(word);
    const std::size_t key6 = Hash6(word);
    const std::size_t found = searchChains(v, m, key3, key6, from);
    // Indexed here with the keys at hand: a literal's position costs one visit.
    index(v, key3, key6);
    inserted_ = v + 1;
    return found;
}

inline std::size_t MatchFinder::searchChains(std::size_t v, std::size_t m, std::size_t key3,
                                             std::size_t key6, std::size_t& from) {
    const std::uint8_t* const look = at(v);
    const auto windowStart = static_cast<std::int64_t>(v > kMaxDistance ? v - kMaxDistance : 0);
    std::size_t best = kMinMatch;
    std::size_t found = 0;
    auto consider = [&](std::size_t p, std::size_t length) {
        if (length >= best) {
            best = length;
            found = length;
            from = p;
        }
    };
    if (m >= kLongKey) {
        for (std::int64_t c = head6_[key6]; c >= windowStart;) {
            const auto cand = static_cast<std::size_t>(c);
            const std::size_t length = CommonPrefix(at(cand), look, m);
            if (length >= kLongKey) {
                consider(cand, length);
                if (length == m)
                    break;
            }
            const std::uint16_t back = links_[cand % kRing].six;
            if (back == 0)
                break;
            c -= back;
        }
        if (found != 0)
            return found;
    }
    for (std::int64_t c = head3_[key3]; c >= windowStart;) {
        const auto cand = static_cast<std::size_t>(c);
        const std::size_t length = CommonPrefix(at(cand), look, m);
        consider(cand, length);
        if (length == m)
            break;
        const std::uint16_t back = links_[cand % kRing].three;
        if (back == 0)
            break;
        c -= back;
    }
    return found;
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
inline std::size_t MatchFinder::searchRun(std::size_t v, std::size_t m, std::size_t& from) {
    const std::uint8_t* const look = at(v);
    const std::uint8_t b = look[0];
    const std::size_t length = std::min(m, CommonPrefix(look, look + 1, m - 1) + 1);
    const std::size_t floor = v > kMaxDistance ? v - kMaxDistance : 0;
    const auto signedV = static_cast<std::int64_t>(v);
    const auto signedFloor = static_cast<std::int64_t>(floor);

    if (length == m) {
        for (std::uint32_t id = runHead_[b]; live(id); id = run(id).prevSameByte) {
            const Run& r = run(id);
            if (r.end < signedFloor + static_cast<std::int64_t>(kMinMatch))
                break;
            const std::int64_t lo = std::max<std::int64_t>(r.start, signedFloor);
            const std::int64_t c =
                std::min<std::int64_t>(signedV - 1, r.end - static_cast<std::int64_t>(m));
            if (c >= lo) {
                from = static_cast<std::size_t>(c);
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
            if (r.byte != b || c < r.start || c >= signedV)
                continue;
            const std::size_t reach =
                length + CommonPrefix(at(static_cast<std::size_t>(r.end)), after, m - length);
            if (reach > length && reach >= found) {
                found = reach;
                from = static_cast<std::size_t>(c);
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
    for (std::uint32_t id = oldestLiveRun(b, floor); id != 0; id = run(id).nextSameByte) {
        const Run& r = run(id);
        const std::int64_t lo = std::max<std::int64_t>(r.start, signedFloor);
        const auto reach = static_cast<std::size_t>(r.end - lo);
        if (reach >= length && length < m) {
            from = static_cast<std::size_t>(lo);
            return length;
        }
        if (reach > best) {
            best = reach;
            from = static_cast<std::size_t>(lo);
        }
    }
    return best >= kMinMatch ? best : 0;
}

}  // namespace core
