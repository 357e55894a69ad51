#include "token_encoder.h"

#include <bit>
#include <cstring>

#include "archive_format.h"
#include "byte_sum.h"

namespace pbo {

namespace {
constexpr std::size_t kVirtualLead = kMaxMatch;  // spaces that may precede the data
constexpr std::size_t kHashBits = 15;
constexpr std::size_t kRing = 4096;     // > kMaxDistance, so the window never wraps onto itself
constexpr std::size_t kTailSlack = 32;  // lets every compare read three whole words
constexpr std::size_t kLongKey = 6;     // bytes of the second chain's key
constexpr std::size_t kMaxRepeatDistance = kMaxMatch + 1;  // see repeatFullMatch

static_assert(std::endian::native == std::endian::little,
              "the word compares count matching bytes from the low end");

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes that a and b have in common from the start, at most `limit` (<= 18). Reads
// 24 bytes of each and decides without branches: how far a candidate matches is
// what a search cannot predict.
std::size_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    const auto l0 = static_cast<std::size_t>(std::countr_zero(Load64(a) ^ Load64(b))) >> 3;
    const auto l1 = static_cast<std::size_t>(std::countr_zero(Load64(a + 8) ^ Load64(b + 8))) >> 3;
    const auto l2 =
        static_cast<std::size_t>(std::countr_zero(Load64(a + 16) ^ Load64(b + 16))) >> 3;
    const std::size_t beyond8 = l1 < 8 ? 8 + l1 : 16 + l2;
    const std::size_t n = l0 < 8 ? l0 : beyond8;
    return n < limit ? n : limit;
}
}  // namespace

// Positions are indexes into the virtual text: kVirtualLead spaces, then the content.
//
// A search visits candidates from the nearest to the farthest, as the reference scan
// does, keeps the farthest of the longest, and stops at the first one that fills
// the lookahead. Two indexes hold every position:
// - a position whose three bytes are not all the same goes into a hash chain of its
//   three bytes;
// - a position whose three bytes are one byte repeated (inside a run) belongs to
//   that byte's runs. Only the start of each run is linked, to the newest run
//   position of the run before it. Inside a run each candidate's length follows
//   from how far its run reaches, so a search looks at no more than two members of
//   a run and skips the rest, and a long run costs almost nothing to index.
// Positions of the hash chains are also chained by their first six bytes. Every
// candidate that matches six bytes or more is on that shorter chain, so when it
// holds one the longest match and its farthest place are found there; only a
// search whose longest match is shorter walks the whole three-byte chain.
struct TokenEncoder::MatchFinder {
    std::vector<std::uint8_t> text;
    std::vector<std::int32_t> head = std::vector<std::int32_t>(std::size_t{1} << kHashBits, -1);
    // By position modulo kRing: the chain's next older member, or for the first
    // position of a run the newest run position of that byte before it.
    std::vector<std::int32_t> prev = std::vector<std::int32_t>(kRing, -1);
    std::vector<std::int32_t> runHead = std::vector<std::int32_t>(256, -1);
    // The same positions chained again by their first six bytes: a search whose
    // longest match reaches six bytes finds every such candidate there.
    std::vector<std::int32_t> headLong = std::vector<std::int32_t>(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prevLong = std::vector<std::int32_t>(kRing, -1);
    std::size_t inserted = 0;  // virtual positions below this are indexed
    // Distance (at most 19) of the last match when it filled a whole 18-byte
    // lookahead; 0 otherwise. See repeatFullMatch.
    std::size_t lastFullDistance = 0;

    explicit MatchFinder(std::span<const std::uint8_t> content) {
        text.resize(kVirtualLead + content.size() + kTailSlack, 0);
        std::memset(text.data(), kVirtualByte, kVirtualLead);
        if (!content.empty())
            std::memcpy(text.data() + kVirtualLead, content.data(), content.size());
    }

    static std::size_t Hash(std::uint32_t three) {
        return ((three << 8) * 2654435761u) >> (32 - kHashBits);
    }

    static std::size_t HashLongKey(const std::uint8_t* p) {
        return static_cast<std::size_t>(
            ((Load64(p) << (64 - 8 * kLongKey)) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
    }

    static std::uint64_t Repeated(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

    void insertUpTo(std::size_t end) {
        // No later search looks further back than the window of this one, so what
        // a stretch of repeated full matches passed over need not be indexed.
        if (end > kMaxDistance && inserted < end - kMaxDistance)
            inserted = end - kMaxDistance;
        const std::uint8_t* const t = text.data();
        std::int32_t* const h = head.data();
        std::int32_t* const pr = prev.data();
        std::int32_t* const rh = runHead.data();
        std::int32_t* const hl = headLong.data();
        std::int32_t* const prl = prevLong.data();
        auto insertOne = [&](std::size_t i) {
            const std::uint32_t three = Load32(t + i) & 0xFFFFFFu;
            const std::uint8_t byte = t[i];
            if (three == 0x010101u * byte) {
                if (i == 0 || t[i - 1] != byte)
                    pr[i % kRing] = rh[byte];
                rh[byte] = static_cast<std::int32_t>(i);
            } else {
                const std::size_t k = Hash(three);
                pr[i % kRing] = h[k];
                h[k] = static_cast<std::int32_t>(i);
                const std::size_t kl = HashLongKey(t + i);
                prl[i % kRing] = hl[kl];
                hl[kl] = static_cast<std::int32_t>(i);
            }
        };
        std::size_t i = inserted;
        if (i == 0 && i < end)
            insertOne(i++);
        for (; i + 8 <= end; i += 8) {
            // Eight positions in the middle of one run: only the run's newest
            // position moves.
            const std::uint64_t same = Repeated(t[i]);
            if (Load64(t + i - 1) == same && Load64(t + i + 3) == same) {
                rh[t[i]] = static_cast<std::int32_t>(i + 7);
            } else {
                for (std::size_t j = 0; j < 8; ++j)
                    insertOne(i + j);
            }
        }
        for (; i < end; ++i)
            insertOne(i);
        inserted = end;
    }

    // The first position of the run of `byte` that ends at c, but not below `floor`.
    std::size_t runStart(std::size_t c, std::size_t floor, std::uint8_t byte) const {
        const std::uint8_t* const t = text.data();
        const std::uint64_t same = Repeated(byte);
        std::size_t s = c;
        while (s >= floor + 8 && Load64(t + s - 8) == same)
            s -= 8;
        while (s > floor && t[s - 1] == byte)
            --s;
        return s;
    }

    // Inside periodic data each search finds the whole 18-byte lookahead again at
    // the distance p of the last search, 18 bytes back, and the reference scan
    // takes the nearest such place. With p <= 19 that is p again whenever the match
    // at p is full:
    // - a nearer full match at d < p makes the text from v - d to v + 18 have the
    //   periods d and p; as 18 >= p - gcd(d, p) it has period gcd(d, p) (Fine and
    //   Wilf), so the nearest full match lies at a divisor of p;
    // - whether a divisor of p matches in full depends only on the repeating unit,
    //   not on where in it the search starts (18 bytes cover every residue mod p,
    //   and for p = 19 only a constant unit has period 1), and at the last search,
    //   in the same unit, p was the nearest.
    // Returns 0 when the match at p is not full; then the index decides.
    std::size_t repeatFullMatch(std::size_t v) const {
        const std::uint8_t* const t = text.data();
        const std::size_t p = lastFullDistance;
        return CommonPrefix(t + v - p, t + v, kMaxMatch) == kMaxMatch ? p : 0;
    }

    // The match at virtual position v with lookahead m (3..18); returns its length
    // (0 for none) and sets `from` to its virtual start.
    std::size_t find(std::size_t v, std::size_t m, std::size_t& from) {
        if (m == kMaxMatch && lastFullDistance != 0) {
            if (const std::size_t d = repeatFullMatch(v)) {
                lastFullDistance = d;
                from = v - d;
                return kMaxMatch;
            }
        }
        const std::size_t length = search(v, m, from);
        lastFullDistance = length == kMaxMatch && v - from <= kMaxRepeatDistance ? v - from : 0;
        return length;
    }

    std::size_t search(std::size_t v, std::size_t m, std::size_t& from) {
        insertUpTo(v);
        const auto windowStart = static_cast<std::int64_t>(v > kMaxDistance ? v - kMaxDistance : 0);
        const std::uint8_t* const t = text.data();
        const std::uint8_t* const look = t + v;
        std::size_t best = kMinMatch;
        std::size_t found = 0;
        auto consider = [&](std::size_t p, std::size_t length) {
            if (length >= best) {
                best = length;
                found = length;
                from = p;
            }
        };

        const std::uint32_t three = Load32(look) & 0xFFFFFFu;
        const std::uint8_t first = look[0];
        if (three != 0x010101u * first) {
            if (m >= kLongKey) {
                for (std::int64_t c = headLong[HashLongKey(look)]; c >= windowStart;
                     c = prevLong[static_cast<std::size_t>(c) % kRing]) {
                    const auto cand = static_cast<std::size_t>(c);
                    const std::size_t length = CommonPrefix(t + cand, look, m);
                    if (length >= kLongKey) {
                        consider(cand, length);
                        if (length == m)
                            break;
                    }
                }
                if (found != 0)
                    return found;
            }
            for (std::int64_t c = head[Hash(three)]; c >= windowStart;
                 c = prev[static_cast<std::size_t>(c) % kRing]) {
                const auto cand = static_cast<std::size_t>(c);
                const std::size_t length = CommonPrefix(t + cand, look, m);
                consider(cand, length);
                if (length == m)
                    break;
            }
            return found;
        }

        // The lookahead opens with a run of `run` bytes `first`; candidates are the
        // run positions of that byte, newest run first.
        const std::size_t run = CommonPrefix(look, look + 1, m - 1) + 1;
        const auto floor = static_cast<std::size_t>(windowStart);
        for (std::int64_t c = runHead[first]; c >= windowStart;) {
            const auto cand = static_cast<std::size_t>(c);
            const std::size_t length = CommonPrefix(t + cand, look, m);
            consider(cand, length);
            if (length == m)
                break;
            // Each step back from cand towards the run's start s sees one more byte
            // of run ahead of itself.
            const std::size_t s = runStart(cand, floor, first);
            if (length >= run) {
                // Every earlier member sees a longer run than the lookahead: `run` bytes.
                if (s < cand)
                    consider(s, run);
            } else {
                // cand sees `length` bytes of run; the member `run - length` back sees
                // exactly the lookahead's run and may go on matching after it.
                const std::size_t back = run - length;
                if (cand >= s + back) {
                    const std::size_t exact = cand - back;
                    const std::size_t reach = CommonPrefix(t + exact, look, m);
                    consider(exact, reach);
                    if (reach == m)
                        break;
                    if (s < exact)
                        consider(s, run);
                } else {
                    consider(s, length + (cand - s));
                }
            }
            if (s == floor)
                break;  // the run, or what came before it, leaves the window
            c = prev[s % kRing];
        }
        return found;
    }
};

TokenEncoder::TokenEncoder(std::span<const std::uint8_t> content)
    : content_(content), size_(content.size()), finder_(std::make_unique<MatchFinder>(content)) {}

TokenEncoder::~TokenEncoder() = default;

void TokenEncoder::encodeGroup(std::vector<std::uint8_t>& out) {
    const std::size_t flagAt = out.size();
    out.push_back(0xFF);
    unsigned flags = 0;
    int tokens = 0;
    while (tokens < kTokensPerGroup && pos_ < size_) {
        const std::size_t left = size_ - pos_;
        std::size_t length = 0;
        std::size_t from = 0;
        if (left >= kMinMatch) {
            const std::size_t m = left < kMaxMatch ? left : kMaxMatch;
            length = finder_->find(pos_ + kVirtualLead, m, from);
        }
        if (length == 0) {
            flags |= 1u << tokens;
            out.push_back(content_[pos_]);
            ++pos_;
        } else {
            const std::size_t distance = pos_ + kVirtualLead - from;
            out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
            out.push_back(static_cast<std::uint8_t>((distance >> 8) << 4 | (length - kMinMatch)));
            pos_ += length;
        }
        ++tokens;
    }
    if (flags != 0xFF)
        out[flagAt] = static_cast<std::uint8_t>(flags);
}

void AppendChecksum(std::vector<std::uint8_t>& block, std::span<const std::uint8_t> content) {
    AppendU32(block, ByteSum(content));
}

}  // namespace pbo
