// Writes the seed corpus of every fuzz target under the folder given, from data
// generated here: small archives, token streams and contents. Run once by
// tools/make-fuzz-seeds.sh; its output is committed under fuzz/corpus/.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "core/archive_writer.h"
#include "core/data_block.h"
#include "corpus.h"

namespace {

namespace fs = std::filesystem;
using support::Bytes;

// Creates the target's folder when needed and overwrites any earlier seed of the same name, so a
// rerun replaces corpus files instead of adding to them.
void Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& files, core::PackMethod method) {
    std::vector<core::PackItem> items;
    // Stamps start at a fixed value and rise by one per item, so every run passes BuildArchive the
    // same stamps.
    std::int32_t stamp = 1120737600;
    for (const auto& [name, contents] : files)
        items.push_back({name, contents, stamp++});
    return core::BuildArchive(items, method);
}

// The token decoder's input: three bytes of content size, then the stream.
Bytes DecoderInput(const Bytes& contents) {
    // The size goes in little-endian over three bytes, as both decoder targets read it; sizes up
    // to 16777215 fit.
    Bytes input = {static_cast<std::uint8_t>(contents.size()),
                   static_cast<std::uint8_t>(contents.size() >> 8),
                   static_cast<std::uint8_t>(contents.size() >> 16)};
    // The block carries its checksum after the token stream, so the token decoder target can read
    // a stored sum after what it consumed.
    const Bytes block = core::EncodeDataBlock(contents);
    input.insert(input.end(), block.begin(), block.end());
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus root; anything else prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    using namespace support::corpus;
    using core::PackMethod;

    const Bytes abc = FromString("abc");
    const Bytes text = Text(600, 7);
    const Bytes binary = BinaryLike(400, 3);

    const Bytes one = Archive({{"a.txt", abc}}, PackMethod::Compressed);
    const Bytes mixed =
        Archive({{"a.txt", abc}, {"empty", {}}, {"sub\\text.txt", text}, {"sub/data.bin", binary}},
                PackMethod::Compressed);
    const Bytes stored = Archive({{"a.txt", abc}, {"dir\\b.bin", binary}}, PackMethod::Stored);
    // Filler bytes the size of a product block with the mark at its offset, followed by the
    // one-entry archive.
    Bytes product(core::kProductBlockSize, 0x2E);
    const std::string mark(core::kProductMark);
    std::copy(mark.begin(), mark.end(), product.begin() + core::kProductMarkOffset);
    product.insert(product.end(), one.begin(), one.end());
    Bytes badChecksum = one;
    // Only the final byte differs from one.
    badChecksum.back() ^= 0x5A;
    const Bytes longName = Archive({{std::string(300, 'n'), abc}}, PackMethod::Stored);
    // An image exactly one end record long, all zero bytes.
    const Bytes endOnly(core::kEndRecordSize, 0);
    const Bytes hostile =
        Archive({{"..\\up.txt", abc}, {"CON", abc}, {"ok.txt", abc}}, PackMethod::Compressed);

    const fs::path header = root / "header";
    Save(header, "end_record_only", endOnly);
    Save(header, "one_compressed", one);
    Save(header, "stored", stored);
    Save(header, "product_block", product);
    Save(header, "long_name", longName);
    // The first 30 bytes of mixed: fewer than its first two records need, each taking at least its
    // name plus 21 bytes.
    Save(header, "cut_in_header", Bytes(mixed.begin(), mixed.begin() + 30));

    const fs::path unpack = root / "unpack";
    Save(unpack, "end_record_only", endOnly);
    Save(unpack, "mixed", mixed);
    Save(unpack, "stored", stored);
    Save(unpack, "product_block", product);
    Save(unpack, "bad_checksum", badChecksum);
    Save(unpack, "unsafe_names", hostile);
    Save(unpack, "cut_in_data", Bytes(mixed.begin(), mixed.end() - 40));

    const fs::path decoder = root / "token_decoder";
    Save(decoder, "abc", DecoderInput(abc));
    Save(decoder, "run", DecoderInput(Run(40, 'a')));
    Save(decoder, "spaces", DecoderInput(Run(20, ' ')));
    Save(decoder, "text", DecoderInput(text));
    Save(decoder, "binary", DecoderInput(binary));

    // The chunked decoder's inputs: the same, with a byte that seeds the cuts after
    // the content size.
    const fs::path chunked = root / "chunked_decoder";
    for (const auto& [name, contents] : {std::pair<const char*, Bytes>{"abc", abc},
                                         {"run", Run(40, 'a')},
                                         {"text", text},
                                         {"binary", binary}}) {
        for (std::uint8_t seed : {1, 2, 3}) {
            Bytes input = DecoderInput(contents);
            // The seed goes in at index 3, between the three size bytes and the stream, where the
            // chunked target reads it.
            input.insert(input.begin() + 3, seed);
            Save(chunked, std::string(name) + "_" + std::to_string(seed), input);
        }
    }

    const fs::path encoder = root / "encoder";
    Save(encoder, "text", Text(700, 11));
    Save(encoder, "binary", BinaryLike(500, 5));
    Save(encoder, "periodic", Periodic(300, 7, 2));
    Save(encoder, "mixed", Mixed(900, 4));
    // QRS, 4092 dots, QRS: 4098 bytes with the second QRS at offset 4095, the largest distance the
    // 12-bit match field holds; 4098 is past kOracleLimit, so the reference comparison is skipped
    // for it.
    Save(encoder, "window_edge", [] {
        Bytes b = FromString("QRS");
        b.insert(b.end(), 4092, '.');
        for (char c : std::string("QRS"))
            b.push_back(static_cast<std::uint8_t>(c));
        return b;
    }());
    return 0;
}
