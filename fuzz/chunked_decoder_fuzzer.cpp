// The chunked token decoder against the whole-buffer one, on arbitrary streams cut
// at random. Bytes 0..2 give the content size, byte 3 seeds the cuts (the sizes of
// the stream's pieces and the chunk size), the rest is the stream. Both decoders
// must agree on the status, the bytes consumed, every byte produced and the sum.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "core/byte_sum.h"
#include "core/chunked_token_decoder.h"
#include "core/token_decoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::size_t contentSize =
        data[0] | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16;
    const std::span<const std::uint8_t> stream(data + 4, size - 4);
    if (contentSize == 0 || contentSize > core::MaxExpansion(stream.size()))
        return 0;

    std::vector<std::uint8_t> whole;
    std::vector<std::size_t> wholeGroups;
    const core::DecodeResult want = core::DecodeTokens(
        stream, contentSize, whole, [&](std::size_t n) { wholeGroups.push_back(n); });

    std::minstd_rand cuts(data[3]);
    auto upTo = [&](std::size_t n) { return 1 + cuts() % n; };
    const std::size_t chunk = upTo(cuts() % 2 ? 64 : 5000);
    core::ChunkedTokenDecoder decoder(chunk);
    decoder.start(contentSize);
    std::vector<std::uint8_t> got;
    std::vector<std::size_t> groups;
    auto take = [&] {
        const auto out = decoder.takeOutput();
        got.insert(got.end(), out.begin(), out.end());
    };
    std::size_t at = 0;
    while (decoder.status() == core::DecodeStatus::Ok && !decoder.done()) {
        if (at == stream.size()) {
            decoder.endOfStream();
            break;
        }
        const std::size_t piece = std::min(upTo(cuts() % 2 ? 8 : 600), stream.size() - at);
        const std::size_t used =
            decoder.decode(stream.subspan(at, piece), [&](std::size_t n) { groups.push_back(n); });
        FUZZ_CHECK(used <= piece);
        at += used;
        if (decoder.outputReady())
            take();
        else
            FUZZ_CHECK(used > 0 || decoder.status() != core::DecodeStatus::Ok);
    }
    take();

    FUZZ_CHECK(decoder.status() == want.status);
    FUZZ_CHECK(decoder.consumed() == want.consumed);
    FUZZ_CHECK(decoder.produced() == got.size());
    FUZZ_CHECK(groups == wholeGroups);
    FUZZ_CHECK(got.size() <= whole.size());
    FUZZ_CHECK(std::equal(got.begin(), got.end(), whole.begin()));
    if (want.status == core::DecodeStatus::Ok) {
        FUZZ_CHECK(got.size() == contentSize);
        FUZZ_CHECK(decoder.sum() == core::ByteSum(whole));
    } else {
        FUZZ_CHECK(std::all_of(whole.begin() + static_cast<std::ptrdiff_t>(got.size()), whole.end(),
                               [](std::uint8_t b) { return b == 0; }));
    }
    return 0;
}
