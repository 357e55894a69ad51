#include "token_encoder.h"

#include <cstring>

#include "archive_format.h"
#include "byte_sum.h"

namespace pbo {

namespace {
constexpr std::size_t kVirtualLead = kMaxMatch;  // spaces that may precede the data
constexpr std::size_t kHashBits = 15;
constexpr std::size_t kRing = 4096;  // > kMaxDistance, so the window never wraps onto itself
}  // namespace

// Positions are indexes into the virtual text: kVirtualLead spaces, then the content.
struct TokenEncoder::MatchFinder {
    std::vector<std::uint8_t> text;
    std::vector<std::int32_t> head = std::vector<std::int32_t>(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prev = std::vector<std::int32_t>(kRing, -1);
    std::size_t inserted = 0;  // virtual positions below this are in the chains

    explicit MatchFinder(std::span<const std::uint8_t> content) {
        text.assign(kVirtualLead, kVirtualByte);
        text.insert(text.end(), content.begin(), content.end());
        text.resize(text.size() + kMaxMatch, 0);
    }

    static std::size_t Hash(const std::uint8_t* p) {
        const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                std::uint32_t{p[2]} << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void insertUpTo(std::size_t end) {
        for (; inserted < end; ++inserted) {
            const std::size_t h = Hash(&text[inserted]);
            prev[inserted % kRing] = head[h];
            head[h] = static_cast<std::int32_t>(inserted);
        }
    }

    // The match at virtual position v with lookahead m (3..18); returns its length
    // (0 for none) and sets `from` to its virtual start.
    std::size_t find(std::size_t v, std::size_t m, std::size_t& from) {
        insertUpTo(v);
        const std::size_t windowStart = v > kMaxDistance ? v - kMaxDistance : 0;
        const std::uint8_t* look = &text[v];
        std::size_t best = kMinMatch;
        std::size_t found = 0;
        for (std::int32_t c = head[Hash(look)];
             c >= 0 && static_cast<std::size_t>(c) >= windowStart;
             c = prev[static_cast<std::size_t>(c) % kRing]) {
            const std::uint8_t* cand = &text[static_cast<std::size_t>(c)];
            std::size_t len = 0;
            while (len < m && cand[len] == look[len]) ++len;
            if (len >= best) {
                best = len;
                found = len;
                from = static_cast<std::size_t>(c);
                if (len == m) break;
            }
        }
        return found;
    }
};

TokenEncoder::TokenEncoder(std::span<const std::uint8_t> content)
    : content_(content), size_(content.size()),
      finder_(std::make_unique<MatchFinder>(content)) {}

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
    if (flags != 0xFF) out[flagAt] = static_cast<std::uint8_t>(flags);
}

void AppendChecksum(std::vector<std::uint8_t>& block, std::span<const std::uint8_t> content) {
    AppendU32(block, ByteSum(content));
}

}  // namespace pbo
