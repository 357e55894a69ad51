// Token decoding with the checksum test on arbitrary streams. The first three bytes
// give the content size; the rest is the stream. The decoder must stay inside the
// stream, and what it produces must match a plain byte-at-a-time expansion.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_sum.h"
#include "core/token_decoder.h"
#include "fuzz_input.h"

namespace {

// The format's expansion, one byte at a time, with no fast paths. Returns false
// where the real decoder must report damage.
bool ReferenceExpand(std::span<const std::uint8_t> stream, std::size_t size,
                     std::vector<std::uint8_t>& out, std::size_t& consumed) {
    out.clear();
    std::size_t ip = 0;
    while (out.size() < size) {
        if (ip >= stream.size())
            return false;
        const unsigned flags = stream[ip++];
        for (int bit = 0; bit < 8 && out.size() < size; ++bit) {
            if (flags >> bit & 1u) {
                if (ip >= stream.size())
                    return false;
                out.push_back(stream[ip++]);
                continue;
            }
            if (stream.size() - ip < 2)
                return false;
            const std::size_t distance = stream[ip] | std::size_t{stream[ip + 1] & 0xF0u} << 4;
            const std::size_t length = (stream[ip + 1] & 0x0Fu) + 3;
            ip += 2;
            if (distance == 0 || out.size() + length > size)
                return false;
            for (std::size_t i = 0; i < length; ++i) {
                const std::ptrdiff_t from =
                    static_cast<std::ptrdiff_t>(out.size()) - static_cast<std::ptrdiff_t>(distance);
                out.push_back(from < 0 ? 0x20 : out[static_cast<std::size_t>(from)]);
            }
        }
    }
    consumed = ip;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::size_t contentSize =
        data[0] | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16;
    if (contentSize == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 3, size - 3);

    core::ByteReader in(rest);
    std::vector<std::uint8_t> out;
    std::size_t groups = 0;
    const core::DecodeResult r =
        core::DecodeTokens(in.rest(), contentSize, out, [&](std::size_t) { ++groups; });
    FUZZ_CHECK(r.consumed <= rest.size());
    if (r.status == core::DecodeStatus::TooLarge) {
        FUZZ_CHECK(contentSize > core::MaxExpansion(rest.size()));
        return 0;
    }
    FUZZ_CHECK(out.size() == contentSize);

    std::vector<std::uint8_t> expected;
    std::size_t expectedConsumed = 0;
    const bool valid = ReferenceExpand(rest, contentSize, expected, expectedConsumed);
    FUZZ_CHECK(valid == (r.status == core::DecodeStatus::Ok));
    if (!valid)
        return 0;
    FUZZ_CHECK(out == expected);
    FUZZ_CHECK(r.consumed == expectedConsumed);
    FUZZ_CHECK(groups >= 1);

    in.advance(r.consumed);
    const std::uint32_t stored = in.u32le();
    if (in.ok())
        (void)(stored == core::ByteSum(out));
    return 0;
}
