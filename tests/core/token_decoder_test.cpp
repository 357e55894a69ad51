#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/byte_buffer.h"
#include "core/byte_sum.h"
#include "core/token_decoder.h"
#include "core/token_encoder.h"
#include "corpus.h"
#include "hex.h"

namespace core {
namespace {

using test::Hex;

struct DecodeCase {
    const char* stream;  // hex, without the checksum
    std::string expected;
};

class DecoderExamples : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecoderExamples, ExpandsAsTheFormatDefines) {
    const auto& c = GetParam();
    const auto stream = Hex(c.stream);
    std::vector<std::uint8_t> out;
    const auto r = DecodeTokens(stream, c.expected.size(), out);
    ASSERT_EQ(r.status, DecodeStatus::Ok);
    EXPECT_EQ(r.consumed, stream.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Format, DecoderExamples,
    ::testing::Values(
        // three literals; the five unused flag bits are not read
        DecodeCase{"07 61 62 63", "abc"},
        // a literal, then distance 1 length 5 copying what it has just written
        DecodeCase{"01 61 01 02", "aaaaaa"},
        // a first token that starts before the data: positions below 0 read as spaces
        DecodeCase{"00 01 00", "   "}, DecodeCase{"06 01 0F 20 20", std::string(20, ' ')},
        // distance 3 over "xyz": a copy that overlaps itself repeats the period
        DecodeCase{"07 78 79 7A 03 0F 03 06", std::string("xyzxyzxyzxyzxyzxyzxyzxyzxyzxyz")},
        // distance 4095, length 3: entirely in the virtual spaces
        DecodeCase{"01 41 FF F0", "A   "}, DecodeCase{"FF 61 62 63 64 65 66 67 68", "abcdefgh"},
        // a copy that starts in the virtual spaces and runs on into the data
        DecodeCase{"03 41 42 03 03", "AB AB AB"},
        // unused bits of the last group set: still not read
        DecodeCase{"FF 61", "a"}));

struct DamageCase {
    const char* name;
    const char* stream;
    std::size_t contentSize;
    DecodeStatus expected;
};

class DecoderDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DecoderDamage, IsReportedNotFollowed) {
    const auto& c = GetParam();
    const auto stream = Hex(c.stream);
    std::vector<std::uint8_t> out;
    const auto r = DecodeTokens(stream, c.contentSize, out);
    EXPECT_EQ(r.status, c.expected);
    EXPECT_LE(r.consumed, stream.size());
    if (c.expected != DecodeStatus::TooLarge) {
        EXPECT_EQ(out.size(), c.contentSize);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderDamage,
    ::testing::Values(DamageCase{"empty", "", 1, DecodeStatus::TooLarge},
                      DamageCase{"flag only", "01 61 00", 4, DecodeStatus::Truncated},
                      DamageCase{"half a reference", "01 61 01", 4, DecodeStatus::Truncated},
                      DamageCase{"ends early", "FF 61 62", 5, DecodeStatus::Truncated},
                      DamageCase{"distance zero", "00 00 00", 3, DecodeStatus::ZeroDistance},
                      DamageCase{"distance zero later", "01 61 00 0F", 19,
                                 DecodeStatus::ZeroDistance},
                      DamageCase{"past the size", "00 01 0F", 5, DecodeStatus::Overrun},
                      DamageCase{"bomb", "00 01 0F 01 0F", 1u << 30, DecodeStatus::TooLarge}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        for (auto& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(Decoder, RefusesAnImpossibleSizeBeforeAllocating) {
    const auto stream = Hex("00 01 0F");
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DecodeTokens(stream, 0x7FFFFFFF, out).status, DecodeStatus::TooLarge);
    EXPECT_EQ(out.capacity(), 0u);
}

TEST(Decoder, ExpansionBoundIsTight) {
    // Eight references of 18 bytes per 17-byte group reach the bound exactly.
    std::vector<std::uint8_t> stream;
    for (int g = 0; g < 3; ++g) {
        stream.push_back(0x00);
        for (int t = 0; t < 8; ++t) {
            stream.push_back(0x01);
            stream.push_back(0x0F);
        }
    }
    ASSERT_EQ(MaxExpansion(stream.size()), 3u * 144);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DecodeTokens(stream, 3 * 144, out).status, DecodeStatus::Ok);
    EXPECT_EQ(out, std::vector<std::uint8_t>(3 * 144, ' '));
}

TEST(Decoder, DamageFarFromEitherEndIsReported) {
    // Groups of eight literals, then one group whose first reference has distance
    // 0, with plenty of stream and content left on both sides of it.
    std::vector<std::uint8_t> stream;
    for (int g = 0; g < 40; ++g) {
        stream.push_back(0xFF);
        for (int i = 0; i < 8; ++i)
            stream.push_back(static_cast<std::uint8_t>('a' + i));
    }
    const std::size_t damagedGroup = stream.size();
    stream.push_back(0x01);  // a literal, then a reference
    stream.push_back('x');
    stream.push_back(0x00);
    stream.push_back(0x05);
    for (int g = 0; g < 40; ++g) {
        stream.push_back(0x00);
        for (int i = 0; i < 8; ++i) {
            stream.push_back(0x01);
            stream.push_back(0x0F);
        }
    }
    std::vector<std::uint8_t> out(2000, 0x77);  // what was there before must not show through
    const auto r = DecodeTokens(stream, 2000, out);
    EXPECT_EQ(r.status, DecodeStatus::ZeroDistance);
    EXPECT_EQ(r.consumed, damagedGroup + 4);
    ASSERT_EQ(out.size(), 2000u);
    EXPECT_EQ(out[319], 'h');
    EXPECT_EQ(out[320], 'x');
    EXPECT_TRUE(std::all_of(out.begin() + 321, out.end(), [](std::uint8_t b) { return b == 0; }));
}

// A token: a literal byte, or a back-reference when `length` is not 0.
struct Token {
    std::uint8_t literal = 0;
    std::size_t distance = 0;
    std::size_t length = 0;
};

std::vector<std::uint8_t> Pack(const std::vector<Token>& tokens) {
    std::vector<std::uint8_t> stream;
    for (std::size_t g = 0; g < tokens.size(); g += 8) {
        const std::size_t flagAt = stream.size();
        stream.push_back(0);
        for (std::size_t i = g; i < tokens.size() && i < g + 8; ++i) {
            const Token& t = tokens[i];
            if (t.length == 0) {
                stream[flagAt] |= static_cast<std::uint8_t>(1u << (i - g));
                stream.push_back(t.literal);
            } else {
                stream.push_back(static_cast<std::uint8_t>(t.distance & 0xFF));
                stream.push_back(
                    static_cast<std::uint8_t>((t.distance >> 8) << 4 | (t.length - kMinMatch)));
            }
        }
    }
    return stream;
}

TEST(Decoder, OverlappingCopiesOfEveryShortDistance) {
    // A period of d distinct bytes, then references of one length at distance d:
    // most groups are decoded with room to spare, the last ones without.
    for (std::size_t d = 1; d <= 20; ++d) {
        for (std::size_t length = kMinMatch; length <= kMaxMatch; ++length) {
            std::vector<Token> tokens;
            std::string expected;
            for (std::size_t i = 0; i < d; ++i) {
                tokens.push_back({static_cast<std::uint8_t>('A' + i), 0, 0});
                expected += static_cast<char>('A' + i);
            }
            for (int t = 0; t < 200; ++t) {
                tokens.push_back({0, d, length});
                for (std::size_t i = 0; i < length; ++i)
                    expected += expected[expected.size() - d];
            }
            std::vector<std::uint8_t> out;
            const auto r = DecodeTokens(Pack(tokens), expected.size(), out);
            ASSERT_EQ(r.status, DecodeStatus::Ok) << "distance " << d << " length " << length;
            ASSERT_EQ(std::string(out.begin(), out.end()), expected)
                << "distance " << d << " length " << length;
        }
    }
}

// Streams of every kind of ending: whole groups and a partial one, references
// right up to the last byte, and damaged streams that stop early.
std::vector<std::pair<std::vector<std::uint8_t>, std::size_t>> StreamsAndSizes() {
    std::vector<std::pair<std::vector<std::uint8_t>, std::size_t>> cases;
    for (std::size_t n : {1, 2, 3, 17, 18, 19, 143, 144, 145, 150, 151, 200, 1000, 5000}) {
        for (const auto& content :
             {support::corpus::Run(n, 'q'), support::corpus::Periodic(n, 5, 3),
              support::corpus::Text(n, static_cast<std::uint32_t>(n))}) {
            const std::vector<std::uint8_t> block = EncodeTokens(content);
            cases.emplace_back(block, n);
            // Cut short, and cut short by half: Truncated with plenty left to write.
            cases.emplace_back(std::vector<std::uint8_t>(block.begin(), block.end() - 1), n);
            cases.emplace_back(
                std::vector<std::uint8_t>(block.begin(), block.begin() + block.size() / 2), n);
        }
    }
    return cases;
}

TEST(Decoder, WritesNothingOutsideItsDestination) {
    constexpr std::size_t kGuard = 64;
    for (const auto& [stream, size] : StreamsAndSizes()) {
        if (size > MaxExpansion(stream.size()))
            continue;
        std::vector<std::uint8_t> expected;
        const auto want = DecodeTokens(stream, size, expected);
        // Exactly sized on the heap, so that a sanitized build sees any overshoot...
        const auto exact = std::make_unique<std::uint8_t[]>(size);
        const auto got = DecodeTokensInto(stream, std::span(exact.get(), size));
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.consumed, want.consumed);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), exact.get()));
        // ...and between guard bytes, so that any build does.
        std::vector<std::uint8_t> framed(size + 2 * kGuard, 0xA5);
        DecodeTokensInto(stream, std::span(framed.data() + kGuard, size));
        EXPECT_TRUE(std::all_of(framed.begin(), framed.begin() + kGuard,
                                [](std::uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(std::all_of(framed.end() - kGuard, framed.end(),
                                [](std::uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), framed.begin() + kGuard));
    }
}

TEST(Decoder, AReusedBufferNeedsNoClearing) {
    // One buffer, full of old bytes, for entry after entry of other sizes: every
    // entry comes out whole, and a damaged one ends in zeros, not in old bytes.
    ByteBuffer buffer(20000, 0xEE);
    for (const auto& [stream, size] : StreamsAndSizes()) {
        std::vector<std::uint8_t> expected;
        const auto want = DecodeTokens(stream, size, expected);
        const auto got = DecodeTokens(stream, size, buffer);
        ASSERT_EQ(got.status, want.status);
        if (want.status == DecodeStatus::TooLarge)
            continue;
        ASSERT_EQ(buffer.size(), size);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
        std::fill(buffer.begin(), buffer.end(), 0xEE);  // old bytes for the next one
    }
}

TEST(Decoder, ReportsAfterEveryGroup) {
    const auto stream = Hex("FF 61 62 63 64 65 66 67 68 01 69");
    std::vector<std::uint8_t> out;
    std::vector<std::size_t> reports;
    DecodeTokens(stream, 9, out, [&](std::size_t produced) { reports.push_back(produced); });
    EXPECT_EQ(reports, (std::vector<std::size_t>{8, 9}));
}

}  // namespace
}  // namespace core
