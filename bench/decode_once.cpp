// One entry of 16 MiB expanded once, whole-buffer or streamed, for an instruction
// count that the machine's load does not disturb:
//
//   valgrind --tool=callgrind build/native/bench/decode_once CLASS [PIECE]
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E 'Whole|Streamed'
//
// Whole is ReadEntryData into a buffer of the entry's size (with its checksum);
// Streamed is StreamEntryData through the chunked decoder, the archive handed out
// PIECE bytes at a time (0, the default: all at once), each chunk counted as a sink would
// take it. The class is text, binary or random (support::corpus).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/archive_writer.h"
#include "core/byte_reader.h"
#include "core/entry_data.h"
#include "core/entry_stream.h"
#include "corpus.h"

namespace {

struct PiecedSource {
    std::span<const std::uint8_t> rest;
    std::size_t piece;
    std::span<const std::uint8_t> peek() const { return rest.first(std::min(rest.size(), piece)); }
    void skip(std::size_t n) { rest = rest.subspan(n); }
    std::uint64_t remaining() const { return rest.size(); }
};

__attribute__((noinline)) std::uint32_t Whole(std::span<const std::uint8_t> block,
                                              const core::EntryRecord& entry) {
    core::ByteBuffer out;
    core::ByteReader in(block, 0);
    const core::EntryResult result = core::ReadEntryData(in, entry, out);
    return result.actualChecksum + static_cast<std::uint32_t>(out.size());
}

__attribute__((noinline)) std::uint32_t Streamed(std::span<const std::uint8_t> block,
                                                 const core::EntryRecord& entry,
                                                 std::size_t piece) {
    core::ChunkedTokenDecoder decoder;
    PiecedSource in{block, piece};
    std::uint64_t taken = 0;
    const auto result =
        core::StreamEntryData(in, entry, decoder, [&taken](std::span<const std::uint8_t> chunk) {
            taken += chunk.size();
            return true;
        });
    return result->actualChecksum + static_cast<std::uint32_t>(taken);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = std::size_t{16} << 20;
    const char* kind = argc > 1 ? argv[1] : "text";
    const support::corpus::Bytes content =
        std::strcmp(kind, "binary") == 0   ? support::corpus::BinaryLike(size)
        : std::strcmp(kind, "random") == 0 ? support::corpus::Random(size)
                                           : support::corpus::Text(size);
    const auto block = core::PackedDataBlock(content, core::PackMethod::Compressed);
    core::EntryRecord entry =
        core::PackedRecord("entry", content.size(), 0, core::PackMethod::Compressed);
    entry.dataSize = static_cast<std::int32_t>(block.size());
    const std::size_t piece = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    const std::uint32_t whole = Whole(block, entry);
    const std::uint32_t streamed = Streamed(block, entry, piece == 0 ? block.size() : piece);
    std::printf("%s: whole %u, streamed %u\n", kind, whole, streamed);
    return whole == streamed ? 0 : 1;
}
