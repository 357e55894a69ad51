// The encoder fed a stretch at a time: the same data block as from the content in
// memory, whatever the content's shape, when every stretch handed out is a copy
// that the next request overwrites.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/content_source.h"
#include "core/data_block.h"
#include "core/token_encoder.h"
#include "corpus.h"

namespace core {
namespace {

using support::corpus::Bytes;
namespace corpus = support::corpus;

// Hands out each stretch in one scratch buffer, filled afresh at each call with the
// bytes asked for and poison after them: a pointer kept past the next request, or
// a read past the stretch asked for, reads other bytes than the content's.
class CopyingSource final : public ContentSource {
  public:
    explicit CopyingSource(const Bytes& content) : content_(content) {}
    const std::uint8_t* view(std::uint64_t offset, std::size_t length) override {
        EXPECT_GE(length, 1u);
        EXPECT_LE(length, kLongestView);
        EXPECT_LE(offset + length, content_.size());
        ++calls_;
        longest_ = std::max(longest_, length);
        scratch_.assign(length + 64, static_cast<std::uint8_t>(0xA5 ^ calls_));
        std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(offset), length,
                    scratch_.begin());
        return scratch_.data();
    }
    std::size_t longest() const { return longest_; }

  private:
    const Bytes& content_;
    std::vector<std::uint8_t> scratch_;
    std::size_t calls_ = 0;
    std::size_t longest_ = 0;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct ShapeCase {
    std::string what;
    Bytes content;
};

class StreamedEncoding : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(StreamedEncoding, GivesTheBlockOfTheContentInMemory) {
    const Bytes& content = GetParam().content;
    for (const auto kernel : {TokenEncoder::Kernel::Fastest, TokenEncoder::Kernel::Portable}) {
        TokenEncoder encoder(kernel);
        const Bytes expected = EncodeDataBlock(encoder, content);
        CopyingSource source(content);
        std::vector<std::size_t> positions;
        Bytes block;
        const auto length = EmitDataBlock(
            encoder, source, content.size(), std::size_t{1} << 16,
            [&](std::span<const std::uint8_t> bytes) {
                block.insert(block.end(), bytes.begin(), bytes.end());
                return true;
            },
            [&](std::size_t position) { positions.push_back(position); });
        ASSERT_TRUE(length.has_value());
        EXPECT_EQ(*length, block.size());
        EXPECT_TRUE(block == expected) << "the streamed block differs";
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back(), content.size());
        EXPECT_LE(source.longest(), ContentSource::kLongestView);
    }
}

std::string CaseName(const ::testing::TestParamInfo<ShapeCase>& info) {
    return info.param.what;
}

// Runs longer than the encoder's buffer and than one stretch, a run up to the very
// end, and contents too short for a search.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StreamedEncoding,
    ::testing::Values(ShapeCase{"OneByte", corpus::FromString("A")},
                      ShapeCase{"TwoSpacesAndX", corpus::FromString("  x")},
                      ShapeCase{"Mixed", corpus::Mixed(3 << 20, 7)},
                      ShapeCase{"TextThenLongRunThenRandom",
                                Concat({corpus::Text(100'000, 3), corpus::Run(3 << 20, 0),
                                        corpus::Random(5000, 4), corpus::Text(70'000, 5)})},
                      ShapeCase{"RunToTheEnd",
                                Concat({corpus::Random(200'000, 6), corpus::Run(2'500'000, 'z')})},
                      ShapeCase{"ShortRunsAcrossStretches",
                                Concat({corpus::Periodic(1 << 20, 7, 8), corpus::Run(70'000, ' '),
                                        corpus::BinaryLike(1 << 20, 9)})}),
    CaseName);

}  // namespace
}  // namespace core
