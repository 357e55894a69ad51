// The chunked decoder against the whole-buffer one: for every chunk size from one
// byte up, the stream cut into pieces of that size or fed whole, the same bytes,
// checksum, status, consumed count and progress calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bytes.h"
#include "core/byte_sum.h"
#include "core/chunked_token_decoder.h"
#include "core/token_decoder.h"
#include "core/token_encoder.h"
#include "corpus.h"
#include "hex.h"

namespace core {
namespace {

using support::Bytes;

struct Expansion {
    DecodeStatus status = DecodeStatus::Ok;
    std::size_t consumed = 0;
    Bytes bytes;  // chunked: what was produced; whole: the contents, zeros after damage
    std::uint32_t sum = 0;
    std::vector<std::size_t> groups;  // the onGroup calls
};

Expansion Whole(std::span<const std::uint8_t> stream, std::size_t size) {
    Expansion e;
    Bytes out;
    const DecodeResult r =
        DecodeTokens(stream, size, out, [&](std::size_t n) { e.groups.push_back(n); });
    e.status = r.status;
    e.consumed = r.consumed;
    e.bytes.assign(out.begin(), out.end());
    e.sum = ByteSum(out);
    return e;
}

// `piece` bytes of the stream at a time (all of it for 0), chunks of `chunk`.
Expansion Chunked(ChunkedTokenDecoder& decoder, std::span<const std::uint8_t> stream,
                  std::size_t size, std::size_t chunk, std::size_t piece) {
    Expansion e;
    decoder.start(size);
    auto take = [&] {
        const auto out = decoder.takeOutput();
        e.bytes.insert(e.bytes.end(), out.begin(), out.end());
        return out.size();
    };
    std::size_t at = 0;
    while (decoder.status() == DecodeStatus::Ok && !decoder.done()) {
        if (at == stream.size()) {
            decoder.endOfStream();
            break;
        }
        const std::size_t n = piece == 0 ? stream.size() - at : std::min(piece, stream.size() - at);
        const std::size_t used =
            decoder.decode(stream.subspan(at, n), [&](std::size_t p) { e.groups.push_back(p); });
        at += used;
        if (decoder.outputReady()) {
            const std::size_t taken = take();
            EXPECT_GE(taken, std::min(chunk, size - (e.bytes.size() - taken)));
            EXPECT_LE(taken, chunk + 8 * kMaxMatch) << "a chunk is one group longer at most";
        } else if (used == 0 && decoder.status() == DecodeStatus::Ok) {
            ADD_FAILURE() << "no progress";
            break;
        }
    }
    take();
    e.status = decoder.status();
    e.consumed = decoder.consumed();
    e.sum = decoder.sum();
    EXPECT_EQ(decoder.produced(), e.bytes.size());
    return e;
}

void ExpectSame(const Expansion& want, const Expansion& got, const std::string& what) {
    ASSERT_EQ(got.status, want.status) << what;
    EXPECT_EQ(got.consumed, want.consumed) << what;
    EXPECT_EQ(got.groups, want.groups) << what;
    if (want.status == DecodeStatus::Ok) {
        EXPECT_EQ(got.bytes, want.bytes) << what;
        EXPECT_EQ(got.sum, want.sum) << what;
    } else {
        // What was produced before the damage, where the whole-buffer decoder has it,
        // and nothing beyond but its zeros.
        ASSERT_LE(got.bytes.size(), want.bytes.size()) << what;
        EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), want.bytes.begin())) << what;
        EXPECT_TRUE(std::all_of(want.bytes.begin() + static_cast<std::ptrdiff_t>(got.bytes.size()),
                                want.bytes.end(), [](std::uint8_t b) { return b == 0; }))
            << what;
    }
}

// Every chunk size from 1 to past the content, with the stream cut into pieces of
// the same size and fed whole; then every piece size with one chunk.
void ExpectSameAtEveryCut(std::span<const std::uint8_t> stream, std::size_t size,
                          const std::string& what) {
    if (size == 0 || size > MaxExpansion(stream.size()))
        return;  // refused before decoding: the caller's check
    const Expansion want = Whole(stream, size);
    ChunkedTokenDecoder reused(1);
    for (std::size_t chunk = 1; chunk <= size + 1; ++chunk) {
        ChunkedTokenDecoder decoder(chunk);
        ExpectSame(want, Chunked(decoder, stream, size, chunk, chunk),
                   what + ", chunk and piece " + std::to_string(chunk));
        ExpectSame(want, Chunked(decoder, stream, size, chunk, 0),
                   what + ", chunk " + std::to_string(chunk));
        if (::testing::Test::HasFailure())
            return;
    }
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        ChunkedTokenDecoder decoder;
        ExpectSame(want, Chunked(decoder, stream, size, ChunkedTokenDecoder::kDefaultChunk, piece),
                   what + ", piece " + std::to_string(piece));
        if (::testing::Test::HasFailure())
            return;
    }
    // A decoder reused from an entry of any other size starts afresh.
    ExpectSame(want, Chunked(reused, stream, size, 1, 1), what + ", reused");
}

struct TableCase {
    const char* stream;  // hex
    std::size_t size;
};

// The whole-buffer decoder's table (token_decoder_test.cpp): the format's examples
// and its damaged streams.
const TableCase kTable[] = {
    {"07 61 62 63", 3},
    {"01 61 01 02", 6},
    {"00 01 00", 3},
    {"06 01 0F 20 20", 20},
    {"07 78 79 7A 03 0F 03 06", 30},
    {"01 41 FF F0", 4},
    {"FF 61 62 63 64 65 66 67 68", 8},
    {"03 41 42 03 03", 8},
    {"FF 61", 1},
    {"01 61 00", 4},
    {"01 61 01", 4},
    {"FF 61 62", 5},
    {"00 00 00", 3},
    {"01 61 00 0F", 19},
    {"00 01 0F", 5},
};

TEST(ChunkedDecoder, MatchesTheWholeBufferDecoderOverItsTable) {
    for (const TableCase& c : kTable)
        ExpectSameAtEveryCut(test::Hex(c.stream), c.size, c.stream);
}

TEST(ChunkedDecoder, MatchesTheWholeBufferDecoderOnEncodedContents) {
    // Sizes around a group's yield, and contents of every kind: runs (distance 1),
    // short periods, text; whole streams and streams cut short.
    for (std::size_t n : {1, 2, 3, 17, 18, 19, 143, 144, 145, 150, 151, 200, 1000, 5000}) {
        for (const Bytes& content :
             {support::corpus::Run(n, 'q'), support::corpus::Periodic(n, 5, 3),
              support::corpus::Text(n, static_cast<std::uint32_t>(n))}) {
            const Bytes block = EncodeTokens(content);
            const std::string what = "size " + std::to_string(n);
            ExpectSameAtEveryCut(block, n, what);
            ExpectSameAtEveryCut(std::span(block).first(block.size() - 1), n, what + " cut by 1");
            ExpectSameAtEveryCut(std::span(block).first(block.size() / 2), n,
                                 what + " cut by half");
        }
    }
}

TEST(ChunkedDecoder, MatchesTheWholeBufferDecoderOnTheFuzzCorpus) {
    // Each input: three bytes of content size, then the stream (as the fuzz target
    // reads it).
    const std::filesystem::path folder = PBO_FUZZ_CORPUS "/token_decoder";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int inputs = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(item.path(), std::ios::binary);
        const Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GE(data.size(), 3u) << item.path();
        const std::size_t size = data[0] | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16;
        ExpectSameAtEveryCut(std::span(data).subspan(3), size, item.path().filename().string());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

TEST(ChunkedDecoder, ExpandsFarPastOneChunk) {
    // Far more content than one chunk, with references reaching back across chunk
    // edges into the window that was moved down.
    const Bytes content = support::corpus::Text(1 << 20, 7);
    const Bytes stream = EncodeTokens(content);
    ChunkedTokenDecoder decoder(4096);
    const Expansion got = Chunked(decoder, stream, content.size(), 4096, 1000);
    ASSERT_EQ(got.status, DecodeStatus::Ok);
    EXPECT_EQ(got.bytes, content);
    EXPECT_EQ(got.sum, ByteSum(content));
}

}  // namespace
}  // namespace core
