#include "token_encoder.h"

#include "match_finder.h"

namespace core {

TokenEncoder::TokenEncoder(std::span<const std::uint8_t> content)
    : content_(content), size_(content.size()), finder_(std::make_unique<MatchFinder>(content)) {}

TokenEncoder::~TokenEncoder() = default;

void TokenEncoder::encodeGroup(std::vector<std::uint8_t>& out) {
    // Room for the largest group, cut back to what was written.
    const std::size_t flagAt = out.size();
    out.resize(flagAt + 1 + 2 * kTokensPerGroup);
    std::uint8_t* const flag = out.data() + flagAt;
    std::uint8_t* op = flag + 1;
    // Locals, not members: every byte written could otherwise alias them.
    const std::uint8_t* const data = content_.data();
    const std::size_t size = size_;
    std::size_t pos = pos_;
    MatchFinder& finder = *finder_;
    unsigned flags = 0;
    for (int token = 0; token < kTokensPerGroup && pos < size; ++token) {
        const std::size_t left = size - pos;
        std::size_t length = 0;
        std::size_t distance = 0;
        if (left >= kMinMatch)
            length = finder.find(pos, left < kMaxMatch ? left : kMaxMatch, distance);
        if (length == 0) {
            flags |= 1u << token;
            *op++ = data[pos];
            ++pos;
        } else {
            op[0] = static_cast<std::uint8_t>(distance & 0xFF);
            op[1] = static_cast<std::uint8_t>((distance >> 8) << 4 | (length - kMinMatch));
            op += 2;
            pos += length;
        }
    }
    pos_ = pos;
    *flag = static_cast<std::uint8_t>(flags);  // eight literals: 0xFF, as the placeholder
    out.resize(static_cast<std::size_t>(op - out.data()));
}

}  // namespace core
