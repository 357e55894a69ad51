// The encoder on arbitrary contents: the data block decodes back to the input with
// a matching checksum, and for inputs small enough for the exhaustive scan the
// block equals the reference encoder's byte for byte. One encoder kept from input to
// input, as a packer keeps it, gives the same block as a fresh one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_sum.h"
#include "core/data_block.h"
#include "core/token_decoder.h"
#include "fuzz_input.h"
#include "literal_scan_encoder.h"

namespace {
constexpr std::size_t kOracleLimit = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> content(data, size);
    const std::vector<std::uint8_t> block = core::EncodeDataBlock(content);
    FUZZ_CHECK(block.size() > core::kChecksumSize);
    static core::TokenEncoder kept;
    FUZZ_CHECK(core::EncodeDataBlock(kept, content) == block);

    std::vector<std::uint8_t> decoded;
    const std::span<const std::uint8_t> stream(block.data(), block.size() - core::kChecksumSize);
    const core::DecodeResult r = core::DecodeTokens(stream, size, decoded);
    FUZZ_CHECK(r.status == core::DecodeStatus::Ok);
    FUZZ_CHECK(r.consumed == stream.size());
    FUZZ_CHECK(decoded.size() == size && std::equal(decoded.begin(), decoded.end(), data));

    core::ByteReader checksum(std::span<const std::uint8_t>(block).subspan(stream.size()));
    FUZZ_CHECK(checksum.u32le() == core::ByteSum(content));

    if (size <= kOracleLimit)
        FUZZ_CHECK(block == support::oracle::EncodeDataBlock(content));
    return 0;
}
