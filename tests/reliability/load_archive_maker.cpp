// Usage: reliability_load_archives many ARCHIVE [ENTRIES]
//        reliability_load_archives big ARCHIVE [MEBIBYTES]
// Writes the archives of the load runs, streaming, so the maker itself stays small:
// "many" holds ENTRIES (100,000) compressed entries of about 200 bytes in folders
// of 1,000; "big" holds one stored entry of MEBIBYTES (1,024) of generated text.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive_format.h"
#include "archive_writer.h"
#include "corpus.h"

namespace {

constexpr std::int32_t kStamp = 1120737600;

void Write(std::ofstream& out, const std::vector<std::uint8_t>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

int MakeMany(const char* path, long entries) {
    std::vector<core::EntryRecord> records;
    std::vector<std::vector<std::uint8_t>> blocks;
    for (long i = 0; i < entries; ++i) {
        const auto contents = support::corpus::Text(150 + static_cast<std::size_t>(i % 100),
                                                    static_cast<std::uint32_t>(i));
        char name[64];
        std::snprintf(name, sizeof name, "d%ld\\f%ld.txt", i / 1000, i);
        blocks.push_back(core::PackedDataBlock(contents, core::PackMethod::Compressed));
        records.push_back(
            core::PackedRecord(name, contents.size(), kStamp, core::PackMethod::Compressed));
        records.back().dataSize = static_cast<std::int32_t>(blocks.back().size());
    }
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint8_t> header;
    core::AppendHeader(header, records);
    Write(out, header);
    for (const auto& block : blocks)
        Write(out, block);
    return out ? 0 : 1;
}

int MakeBig(const char* path, long mebibytes) {
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;
    std::vector<std::uint8_t> header;
    const core::EntryRecord record =
        core::PackedRecord("big.bin", size, kStamp, core::PackMethod::Stored);
    core::AppendHeader(header, std::span(&record, 1));
    std::ofstream out(path, std::ios::binary);
    Write(out, header);
    // Distinct 1 MiB pieces, so that no two stretches of the file are alike.
    for (long i = 0; i < mebibytes; ++i)
        Write(out, support::corpus::Text(1 << 20, static_cast<std::uint32_t>(i + 1)));
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc >= 3 ? argv[1] : "";
    if (kind == "many")
        return MakeMany(argv[2], argc > 3 ? std::atol(argv[3]) : 100'000);
    if (kind == "big")
        return MakeBig(argv[2], argc > 3 ? std::atol(argv[3]) : 1024);
    std::fprintf(stderr,
                 "usage: reliability_load_archives many ARCHIVE [ENTRIES]\n"
                 "       reliability_load_archives big ARCHIVE [MEBIBYTES]\n");
    return 2;
}
