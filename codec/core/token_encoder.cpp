#include "token_encoder.h"

#include "archive_format.h"
#include "byte_sum.h"
#include "match_finder.h"

namespace pbo {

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
        std::size_t distance = 0;
        if (left >= kMinMatch) {
            const std::size_t m = left < kMaxMatch ? left : kMaxMatch;
            length = finder_->find(pos_, m, distance);
        }
        if (length == 0) {
            flags |= 1u << tokens;
            out.push_back(content_[pos_]);
            ++pos_;
        } else {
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
