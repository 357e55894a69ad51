#include "core/token_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/match_finder.h"
#include "core/match_kernels.h"

namespace core {

// The match finder of one kernel behind one interface: one virtual call per stretch
// of flag groups, and the search inlined into the groups' loop.
class TokenSearch {
  public:
    virtual ~TokenSearch() = default;
    // Begins `content`, the last one forgotten (MatchFinder::start).
    virtual void start(ContentSource& content, std::size_t size) = 0;
    // Encodes up to TokenEncoder::kGroupsPerCall flag groups from `pos` of the
    // `size` bytes into `out`; returns the position after each of them.
    virtual std::span<const std::size_t> encodeGroups(std::size_t size, std::size_t pos,
                                                      std::vector<std::uint8_t>& out) = 0;
};

namespace {

// What the groups' loop keeps from one call to the next.
struct GroupsState {
    std::size_t literalsAhead = 0;  // positions from the next on known to be literals
    // One call's groups, written here with whole-word copies that may run past the
    // last byte kept, then appended to the output.
    std::array<std::uint8_t, TokenEncoder::kRoomPerCall> scratch;
    std::array<std::size_t, TokenEncoder::kGroupsPerCall> groupEnds;  // of one call
};

template <class Kernel>
inline std::span<const std::size_t> EncodeGroupsWith(MatchFinder<Kernel>& finder, std::size_t size,
                                                     std::size_t pos,
                                                     std::vector<std::uint8_t>& out,
                                                     GroupsState& state) {
    std::uint8_t* op = state.scratch.data();
    // The literals come from the finder's buffer (MatchFinder::text), which holds
    // every position up to kReach past the last one it was asked about: a literal is
    // always one it has settled or searched, or one of the last two bytes.
    // The last bytes that can start a match; the two after are always literals.
    const std::size_t searchEnd = size >= kMinMatch ? size - kMinMatch + 1 : 0;
    std::size_t known = state.literalsAhead;
    std::size_t group = 0;
    for (; group < TokenEncoder::kGroupsPerCall && pos < size; ++group) {
        if (known == 0 && pos < searchEnd)
            known = finder.literals(pos, searchEnd);
        if (known >= kTokensPerGroup) {
            // Eight literals known ahead: the most common group of data with few
            // matches, without the token loop.
            *op = 0xFF;
            std::memcpy(op + 1, finder.text(pos), kTokensPerGroup);
            op += 1 + kTokensPerGroup;
            pos += kTokensPerGroup;
            known -= kTokensPerGroup;
            state.groupEnds[group] = pos;
            continue;
        }
        std::uint8_t* const flag = op++;
        unsigned flags = 0;
        for (int token = 0; token < kTokensPerGroup && pos < size;) {
            if (known == 0 && pos < searchEnd)
                known = finder.literals(pos, searchEnd);
            if (known != 0 || pos >= searchEnd) {
                // Literals, as many as the group takes.
                const std::size_t most = static_cast<std::size_t>(kTokensPerGroup - token);
                std::size_t count = known != 0 ? known : size - pos;
                count = std::min({count, most, size - pos});
                if (pos + kTokensPerGroup <= size)
                    std::memcpy(op, finder.text(pos), kTokensPerGroup);
                else
                    std::memcpy(op, finder.text(pos), count);
                flags |= ((1u << count) - 1) << token;
                op += count;
                pos += count;
                token += static_cast<int>(count);
                known -= known != 0 ? count : 0;
                continue;
            }
            const std::size_t left = size - pos;
            std::size_t distance = 0;
            const std::size_t length =
                finder.find(pos, left < kMaxMatch ? left : kMaxMatch, distance);
            if (length == 0) {
                flags |= 1u << token;
                *op++ = *finder.text(pos);
                ++pos;
            } else {
                op[0] = static_cast<std::uint8_t>(distance & 0xFF);
                op[1] = static_cast<std::uint8_t>((distance >> 8) << 4 | (length - kMinMatch));
                op += 2;
                pos += length;
            }
            ++token;
        }
        *flag = static_cast<std::uint8_t>(flags);  // eight literals: 0xFF, as the placeholder
        state.groupEnds[group] = pos;
    }
    out.insert(out.end(), state.scratch.data(), op);
    state.literalsAhead = known;
    return {state.groupEnds.data(), group};
}

class PortableSearch final : public TokenSearch {
  public:
    void start(ContentSource& content, std::size_t size) override {
        finder_.start(content, size);
        state_.literalsAhead = 0;
    }
    std::span<const std::size_t> encodeGroups(std::size_t size, std::size_t pos,
                                              std::vector<std::uint8_t>& out) override {
        return EncodeGroupsWith(finder_, size, pos, out, state_);
    }

  private:
    MatchFinder<PortableKernel> finder_;
    GroupsState state_;
};

#if CORE_SSE2_KERNEL
// Compiled for SSE2 as a whole. Where SSE2 is not the build's baseline (32-bit x86)
// a function not marked for it may not inline the kernel, so there everything the
// groups' loop calls is inlined into it (flatten), the kernel included.
#if defined(__i386__)
#define CORE_SSE2_GROUP_LOOP __attribute__((flatten)) CORE_TARGET_SSE2
#else
#define CORE_SSE2_GROUP_LOOP CORE_TARGET_SSE2
#endif
CORE_SSE2_GROUP_LOOP std::span<const std::size_t> EncodeGroupsSse2(MatchFinder<Sse2Kernel>& finder,
                                                                   std::size_t size,
                                                                   std::size_t pos,
                                                                   std::vector<std::uint8_t>& out,
                                                                   GroupsState& state) {
    return EncodeGroupsWith(finder, size, pos, out, state);
}

class Sse2Search final : public TokenSearch {
  public:
    void start(ContentSource& content, std::size_t size) override {
        finder_.start(content, size);
        state_.literalsAhead = 0;
    }
    std::span<const std::size_t> encodeGroups(std::size_t size, std::size_t pos,
                                              std::vector<std::uint8_t>& out) override {
        return EncodeGroupsSse2(finder_, size, pos, out, state_);
    }

  private:
    MatchFinder<Sse2Kernel> finder_;
    GroupsState state_;
};
#endif

std::unique_ptr<TokenSearch> MakeSearch(TokenEncoder::Kernel kernel) {
#if CORE_SSE2_KERNEL
    if (kernel == TokenEncoder::Kernel::Fastest && HasSse2Kernel())
        return std::make_unique<Sse2Search>();
#else
    (void)kernel;
#endif
    return std::make_unique<PortableSearch>();
}

}  // namespace

TokenEncoder::TokenEncoder(Kernel kernel) : search_(MakeSearch(kernel)) {}

TokenEncoder::TokenEncoder(std::span<const std::uint8_t> content, Kernel kernel)
    : TokenEncoder(kernel) {
    start(content);
}

void TokenEncoder::start(std::span<const std::uint8_t> content) {
    inMemory_ = InMemoryContent(content);
    start(inMemory_, content.size());
}

void TokenEncoder::start(ContentSource& content, std::size_t size) {
    size_ = size;
    pos_ = 0;
    if (size_ != 0)
        search_->start(content, size);
}

TokenEncoder::~TokenEncoder() = default;

std::span<const std::size_t> TokenEncoder::encodeGroups(std::vector<std::uint8_t>& out) {
    const std::span<const std::size_t> ends = search_->encodeGroups(size_, pos_, out);
    if (!ends.empty())
        pos_ = ends.back();
    return ends;
}

}  // namespace core
