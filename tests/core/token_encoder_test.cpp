#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/data_block.h"
#include "core/token_decoder.h"
#include "core/token_encoder.h"
#include "corpus.h"
#include "hex.h"
#include "literal_scan_encoder.h"

namespace core {
namespace {

using support::corpus::Bytes;
using test::Hex;
using test::ToHex;

core::Bytes Repeat(std::string_view unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return support::corpus::FromString(s);
}

core::Bytes QrsAround(std::size_t dots) {
    return support::corpus::FromString("QRS" + std::string(dots, '.') + "QRS");
}

struct Example {
    const char* name;
    core::Bytes input;
    const char* block;  // hex, the last four bytes the checksum; nullptr: only the oracle
};

std::vector<Example> Examples() {
    return {
        {"one byte", support::corpus::FromString("A"), "01 41 41 00 00 00"},
        {"abc", support::corpus::FromString("abc"), "07 61 62 63 26 01 00 00"},
        {"aaaaaa", support::corpus::FromString("aaaaaa"), "01 61 01 02 46 02 00 00"},
        {"three spaces", support::corpus::FromString("   "), "00 01 00 60 00 00 00"},
        {"twenty spaces", core::Bytes(20, ' '), "06 01 0F 20 20 80 02 00 00"},
        {"abcdefgh", support::corpus::FromString("abcdefgh"),
         "FF 61 62 63 64 65 66 67 68 24 03 00 00"},
        {"abcdefghi", support::corpus::FromString("abcdefghi"),
         "FF 61 62 63 64 65 66 67 68 01 69 8D 03 00 00"},
        {"abcXabcYabcZ", support::corpus::FromString("abcXabcYabcZ"),
         "AF 61 62 63 58 04 00 59 08 00 5A 7D 04 00 00"},
        {"xyz times ten", Repeat("xyz", 10), "07 78 79 7A 03 0F 03 06 2E 0E 00 00"},
        {"two spaces and x", support::corpus::FromString("  x"), "07 20 20 78 B8 00 00 00"},
        {"QRS 4092 dots QRS", QrsAround(4092), nullptr},
        {"QRS 4093 dots QRS", QrsAround(4093), nullptr},
    };
}

class EncoderExamples : public ::testing::TestWithParam<Example> {};

TEST_P(EncoderExamples, MatchesTheFormatAndTheLiteralScan) {
    const Example& e = GetParam();
    const core::Bytes block = EncodeDataBlock(e.input);
    if (e.block) {
        EXPECT_EQ(ToHex(block), ToHex(Hex(e.block)));
    }
    EXPECT_EQ(ToHex(block), ToHex(support::oracle::EncodeDataBlock(e.input)));
}

INSTANTIATE_TEST_SUITE_P(Format, EncoderExamples, ::testing::ValuesIn(Examples()),
                         [](const auto& param_info) {
                             std::string n = param_info.param.name;
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(Encoder, FarthestWindowEdge) {
    // 4092 dots: the first QRS is 4095 back, just inside the window.
    core::Bytes block = EncodeDataBlock(QrsAround(4092));
    ASSERT_GE(block.size(), 6u);
    EXPECT_EQ(block[block.size() - 6], 0xFF);
    EXPECT_EQ(block[block.size() - 5], 0xF0);
    // 4093 dots: outside; the last three bytes are literals.
    block = EncodeDataBlock(QrsAround(4093));
    EXPECT_EQ(ToHex(std::span(block).subspan(block.size() - 7, 3)), "51 52 53");
}

// The token stream of `input` with the portable compares, whatever the processor:
// the path a 32-bit build takes on a processor without SSE2.
core::Bytes EncodePortable(const core::Bytes& input) {
    core::Bytes stream;
    TokenEncoder encoder(input, TokenEncoder::Kernel::Portable);
    while (!encoder.done())
        encoder.encodeGroups(stream);
    return stream;
}

::testing::AssertionResult SameBytes(const core::Bytes& actual, const core::Bytes& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto differ =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes against " << expected.size() << ", first difference at "
           << (differ.first - actual.begin());
}

// Proves the encoder identical to the literal scan with both kernels, and the
// decoder its inverse.
void ExpectIdentity(const core::Bytes& input, const std::string& what) {
    SCOPED_TRACE(what + ", " + std::to_string(input.size()) + " bytes");
    const core::Bytes block = EncodeDataBlock(input);
    const core::Bytes expected = support::oracle::EncodeDataBlock(input);
    ASSERT_TRUE(SameBytes(block, expected));
    const core::Bytes portable = EncodePortable(input);
    ASSERT_TRUE(SameBytes(portable, core::Bytes(expected.begin(), expected.end() - kChecksumSize)))
        << "portable kernel";
    core::Bytes decoded;
    const auto result = DecodeTokens(block, input.size(), decoded);
    ASSERT_EQ(result.status, DecodeStatus::Ok);
    EXPECT_EQ(result.consumed, block.size() - kChecksumSize);
    EXPECT_TRUE(decoded == input);
}

TEST(EncoderIdentity, EverySizeUpTo100) {
    for (std::size_t n = 1; n <= 100; ++n) {
        ExpectIdentity(support::corpus::Text(n, static_cast<std::uint32_t>(n)), "text");
        ExpectIdentity(support::corpus::Alphabet(n, "ab", static_cast<std::uint32_t>(n)), "ab");
        ExpectIdentity(support::corpus::Run(n, ' '), "spaces");
    }
}

TEST(EncoderIdentity, SizesAroundTheWindow) {
    for (std::size_t n = 4090; n <= 4120; ++n)
        ExpectIdentity(support::corpus::Alphabet(n, "abcd", static_cast<std::uint32_t>(n)), "abcd");
    for (std::size_t n = 8185; n <= 8210; ++n)
        ExpectIdentity(support::corpus::Text(n, static_cast<std::uint32_t>(n)), "text");
}

// The encoder reads the content in place but holds its first and last few
// kilobytes again, padded: sizes around where one span gives way to the next, with
// matches that reach across the seams.
TEST(EncoderIdentity, SizesAroundTheSpanSeams) {
    for (std::size_t n = 4330; n <= 4420; n += 3) {
        ExpectIdentity(support::corpus::Alphabet(n, "abc", static_cast<std::uint32_t>(n)), "abc");
        ExpectIdentity(support::corpus::Mixed(n, static_cast<std::uint32_t>(n)), "mixed");
    }
    for (std::size_t n = 8680; n <= 8800; n += 7)
        ExpectIdentity(support::corpus::Text(n, static_cast<std::uint32_t>(n)), "text");
}

TEST(EncoderIdentity, RunsOfOneByte) {
    for (std::uint8_t b : {0x00, 0x20, 0x41, 0xFF})
        for (std::size_t n : {1, 2, 3, 4, 17, 18, 19, 20, 21, 4095, 4096, 4114, 20000})
            ExpectIdentity(support::corpus::Run(n, b), "run");
}

TEST(EncoderIdentity, ShortPeriods) {
    for (std::size_t period = 2; period <= 20; ++period)
        ExpectIdentity(support::corpus::Periodic(9000, period, static_cast<std::uint32_t>(period)),
                       "period");
}

TEST(EncoderIdentity, RandomBytes) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        ExpectIdentity(support::corpus::Random(20000, seed), "random");
}

TEST(EncoderIdentity, SmallAlphabets) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        ExpectIdentity(support::corpus::Alphabet(30000, "ab", seed), "two letters");
        ExpectIdentity(support::corpus::Alphabet(30000, "acgt", seed), "four letters");
        ExpectIdentity(support::corpus::Alphabet(30000, " x", seed), "space and x");
    }
}

TEST(EncoderIdentity, TextAndBinary) {
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        ExpectIdentity(support::corpus::Text(100000, seed), "text");
        ExpectIdentity(support::corpus::BinaryLike(100000, seed), "binary");
    }
}

TEST(EncoderIdentity, SeveralMegabytesOfMixedData) {
    ExpectIdentity(support::corpus::Mixed(3 << 20, 7), "mixed");
}

// Runs of one byte, `runs` of them, each of a length up to `longest`, drawn from
// `bytes`: lookahead runs shorter than, as long as and longer than the runs
// behind them, runs that touch the lookahead, and many runs of one byte in the window.
core::Bytes RunsOf(std::string_view bytes, std::size_t runs, std::size_t longest,
                   std::uint32_t seed) {
    const Bytes lengths = support::corpus::Random(runs, seed);
    const Bytes picks = support::corpus::Random(runs, seed + 1000);
    Bytes out;
    for (std::size_t i = 0; i < runs; ++i) {
        const std::size_t length = 1 + lengths[i] % longest;
        out.insert(out.end(), length, static_cast<std::uint8_t>(bytes[picks[i] % bytes.size()]));
    }
    return out;
}

core::Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(EncoderIdentity, RunsOfManyLengths) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        ExpectIdentity(RunsOf("ab", 3000, 24, seed), "two bytes");
        ExpectIdentity(RunsOf(std::string_view("\0\1 ", 3), 3000, 12, seed),
                       "zeros, ones and spaces");
        ExpectIdentity(RunsOf("abcdefgh", 2000, 40, seed), "eight bytes");
    }
}

// Far more runs than the window holds: the records of old runs are reused while
// the oldest run of a byte that a search may still need is kept track of.
TEST(EncoderIdentity, ManyMoreRunsThanTheWindowHolds) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        ExpectIdentity(RunsOf("ab", 40000, 5, seed), "short runs of two bytes");
        ExpectIdentity(RunsOf("abcdefghijklmnop", 30000, 8, seed), "short runs of many bytes");
        // Records whose runs of one byte are rare beside those of others.
        ExpectIdentity(Concat({RunsOf("xyz", 9000, 4, seed), RunsOf("qxyz", 9000, 6, seed + 7),
                               support::corpus::BinaryLike(150000, seed + 3)}),
                       "rare runs");
    }
}

TEST(EncoderIdentity, RunsStartingInTheVirtualSpaces) {
    for (std::size_t spaces = 0; spaces <= 40; ++spaces) {
        ExpectIdentity(Concat({core::Bytes(spaces, ' '), support::corpus::FromString("x  y   z"),
                               core::Bytes(spaces, ' ')}),
                       "leading spaces " + std::to_string(spaces));
        ExpectIdentity(Concat({core::Bytes(spaces, ' '), support::corpus::Text(300, 5)}),
                       "spaces then text " + std::to_string(spaces));
    }
}

TEST(EncoderIdentity, RunsAtTheWindowEdge) {
    // A run, a gap of random bytes, and the run again: the first one lies just
    // inside, at or just outside the window, in whole or in part.
    for (std::size_t gap = 4070; gap <= 4100; ++gap) {
        for (std::size_t run : {3, 5, 18, 25}) {
            ExpectIdentity(Concat({core::Bytes(run, 'q'),
                                   support::corpus::Random(gap, static_cast<std::uint32_t>(gap)),
                                   core::Bytes(run + 1, 'q'), core::Bytes(run, 'q')}),
                           "gap " + std::to_string(gap) + " run " + std::to_string(run));
        }
    }
}

TEST(EncoderIdentity, LongRunsThenShortOnes) {
    ExpectIdentity(Concat({core::Bytes(10000, 'a'), support::corpus::FromString("b"),
                           core::Bytes(5, 'a'), support::corpus::FromString("c"),
                           core::Bytes(17, 'a'), support::corpus::FromString("aab"),
                           core::Bytes(4100, 'a'), support::corpus::FromString("ba")}),
                   "long runs");
    for (std::size_t tail = 1; tail <= 20; ++tail)
        ExpectIdentity(Concat({support::corpus::Text(500, 9), core::Bytes(tail, 'e')}),
                       "run ending the input " + std::to_string(tail));
}

TEST(EncoderIdentity, ManyEqualCandidates) {
    // Records whose fields repeat with small changes: long chains of candidates of
    // the same length, where the farthest one must win.
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        ExpectIdentity(support::corpus::BinaryLike(60000, seed), "records");
        ExpectIdentity(support::corpus::Alphabet(20000, std::string_view("\0\0\0\1", 4), seed),
                       "mostly zeros");
    }
}

// Periodic stretches are settled from the last full match without the index, and
// what they pass over is indexed only as far back as a later search can look.
TEST(EncoderIdentity, PeriodicStretchesAndWhatFollowsThem) {
    for (std::size_t period : {1, 2, 3, 4, 6, 8, 9, 12, 16, 17, 18, 19, 20}) {
        for (std::size_t stretch : {40, 4000, 4200, 12000}) {
            core::Bytes input = support::corpus::Text(3000, static_cast<std::uint32_t>(period));
            const core::Bytes unit =
                support::corpus::Periodic(stretch, period, static_cast<std::uint32_t>(stretch));
            input.insert(input.end(), unit.begin(), unit.end());
            // A single changed byte, then the pattern again, a shifted piece of it,
            // text, and a copy of the stretch's start that only the index can find.
            input.push_back(static_cast<std::uint8_t>(input.back() ^ 0x5A));
            input.insert(input.end(), unit.begin(),
                         unit.begin() + std::min<std::size_t>(stretch, 300));
            input.insert(input.end(), unit.begin() + 1,
                         unit.begin() + std::min<std::size_t>(stretch, 37));
            const core::Bytes text = support::corpus::Text(500, 99);
            input.insert(input.end(), text.begin(), text.end());
            input.insert(input.end(), unit.end() - std::min<std::size_t>(stretch, 2000),
                         unit.end());
            ExpectIdentity(
                input, "period " + std::to_string(period) + " stretch " + std::to_string(stretch));
        }
    }
    // Periods whose divisors also repeat: "aab" patterns nested in "aabaab..." and
    // a period that turns into one of its divisors halfway.
    core::Bytes nested = Repeat("abababab", 600);
    const core::Bytes sixes = Repeat("abcabd", 700);
    nested.insert(nested.end(), sixes.begin(), sixes.end());
    const core::Bytes threes = Repeat("abc", 2000);
    nested.insert(nested.end(), threes.begin(), threes.end());
    ExpectIdentity(nested, "nested periods");
}

// Shapes that stress the shortcuts of the search, each checked against the literal
// scan. The scan is slow only where most positions find no full match (it then
// reads the whole window at each), so long inputs here are the ones it settles
// quickly: runs and short periods, up to 300 KB, across many slides of the
// encoder's buffer (64 KiB) and with the index restarting after long periodic
// stretches. Periods longer than the window find nothing but literals, which the
// scan pays for in full: a few periods of them are enough.
core::Bytes FlipEvery(core::Bytes input, std::size_t step) {
    for (std::size_t i = step - 1; i < input.size(); i += step + i % 7)
        input[i] ^= 0x5A;
    return input;
}

TEST(EncoderIdentity, LongRunsOfOneByte) {
    for (std::uint8_t b : {0x00, 0x20, 0x41, 0xFF})
        for (std::size_t n : {65536, 69700, 300000})
            ExpectIdentity(support::corpus::Run(n, b), "run of " + std::to_string(b));
}

TEST(EncoderIdentity, PeriodsShortAndAroundTheWindow) {
    std::vector<std::size_t> shortPeriods;
    for (std::size_t period = 2; period <= 21; ++period)
        shortPeriods.push_back(period);
    shortPeriods.push_back(64);
    for (std::size_t period : shortPeriods) {
        const core::Bytes input =
            support::corpus::Periodic(300000, period, static_cast<std::uint32_t>(period + 40));
        const std::string what = "period " + std::to_string(period);
        ExpectIdentity(input, what);
        ExpectIdentity(FlipEvery(input, 1000), what + ", a byte flipped every ~1000");
    }
    for (std::size_t period : {4094, 4095, 4096, 4097, 4113, 5000}) {
        const core::Bytes input =
            support::corpus::Periodic(3 * period + 100, period, static_cast<std::uint32_t>(period));
        const std::string what = "period " + std::to_string(period);
        ExpectIdentity(input, what);
        ExpectIdentity(FlipEvery(input, 1000), what + ", a byte flipped every ~1000");
    }
}

TEST(EncoderIdentity, RepeatsAtTheWindowEdge) {
    // 30 bytes repeated from d bytes back: inside the window up to d = 4095, and
    // partly (the repeat's own start moves out as it goes) or wholly outside beyond.
    const core::Bytes base = support::corpus::Random(4200, 77);
    for (std::size_t d = 4070; d <= 4100; ++d) {
        core::Bytes input = base;
        for (std::size_t i = 0; i < 30; ++i)
            input.push_back(input[input.size() - d]);
        ExpectIdentity(input, "distance " + std::to_string(d));
    }
}

TEST(EncoderIdentity, SizesAroundTheBufferSlide) {
    // The buffer first slides when the search nears position 69,678: inputs that end
    // just before, at and after it, with matches reaching across.
    for (std::size_t n = 69640; n <= 69760; n += 8) {
        ExpectIdentity(support::corpus::Text(n, static_cast<std::uint32_t>(n)), "text");
        ExpectIdentity(support::corpus::Mixed(n, static_cast<std::uint32_t>(n)), "mixed");
    }
}

// One encoder for content after content, as a packer keeps it: every content's
// tokens as from a fresh encoder, though the index and the run records still hold
// the contents before. Neighbours share their bytes, so that a search that saw
// the last content would find matches there: the same text twice, runs of one
// byte at the end of one and the start of the next, a periodic stretch cut off
// mid-match, sizes either side of the buffer's slide, empty contents between.
TEST(EncoderIdentity, OneEncoderForContentAfterContent) {
    const Bytes text = support::corpus::Text(6000, 3);
    const std::vector<Bytes> contents = {
        text,
        text,
        Concat({support::corpus::Text(500, 4), core::Bytes(300, 'a')}),
        Concat({core::Bytes(300, 'a'), support::corpus::FromString("b"), core::Bytes(40, 'a')}),
        support::corpus::Periodic(5000, 7, 2),
        support::corpus::Periodic(5000, 7, 2),
        {},
        support::corpus::FromString("abc"),
        support::corpus::Mixed(150000, 9),
        support::corpus::Mixed(3000, 9),
        RunsOf("ab", 5000, 6, 4),
        RunsOf("ab", 5000, 6, 4),
        support::corpus::FromString("x"),
        core::Bytes(20, ' '),
        text,
    };
    for (const auto kernel : {TokenEncoder::Kernel::Fastest, TokenEncoder::Kernel::Portable}) {
        TokenEncoder encoder(kernel);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            SCOPED_TRACE("content " + std::to_string(i) +
                         (kernel == TokenEncoder::Kernel::Portable ? ", portable" : ""));
            const Bytes block = EncodeDataBlock(encoder, contents[i]);
            if (contents[i].empty())
                ASSERT_EQ(block.size(), kChecksumSize);
            else
                ASSERT_TRUE(SameBytes(block, support::oracle::EncodeDataBlock(contents[i])));
        }
    }
}

TEST(Encoder, ReportsPositionAfterEveryGroup) {
    // Long enough that the groups come from several calls of encodeGroups.
    const core::Bytes input = support::corpus::Text(200000);
    std::vector<std::size_t> reports;
    const core::Bytes block =
        EncodeDataBlock(input, [&](std::size_t pos) { reports.push_back(pos); });
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), input.size());
    EXPECT_TRUE(std::adjacent_find(reports.begin(), reports.end(), std::greater_equal<>()) ==
                reports.end());
    // One report per flag group, at the position after it: walk the stream.
    std::vector<std::size_t> groupEnds;
    core::Bytes decoded;
    DecodeTokens(block, input.size(), decoded, [&](std::size_t end) { groupEnds.push_back(end); });
    ASSERT_GT(groupEnds.size(), 2 * TokenEncoder::kGroupsPerCall);
    EXPECT_EQ(reports, groupEnds);
}

}  // namespace
}  // namespace core
