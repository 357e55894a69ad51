// Usage: reliability_load_archives many ARCHIVE [ENTRIES]
//        reliability_load_archives big ARCHIVE [MEBIBYTES]
//        reliability_load_archives large ARCHIVE [MEBIBYTES]
//        reliability_load_archives text FILE [MEBIBYTES]
// Writes the archives and files of the load runs, streaming, so the maker itself
// stays small: "many" holds ENTRIES (100,000) compressed entries of about 200 bytes
// in folders of 1,000; "big" holds one stored entry of MEBIBYTES (1,024) of
// generated text; "large" is "big" followed by a tenth as much again in ten more
// entries, stored and compressed, in a folder of their own (1.1 GiB in all); "text"
// is a plain file of MEBIBYTES of generated text, to be packed.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/archive_format.h"
#include "core/archive_writer.h"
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
    core::TokenEncoder encoder;
    for (long i = 0; i < entries; ++i) {
        const auto contents = support::corpus::Text(150 + static_cast<std::size_t>(i % 100),
                                                    static_cast<std::uint32_t>(i));
        char name[64];
        std::snprintf(name, sizeof name, "d%ld\\f%ld.txt", i / 1000, i);
        blocks.push_back(core::PackedDataBlock(encoder, contents, core::PackMethod::Compressed));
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

// Distinct 1 MiB pieces, so that no two stretches of the file are alike.
void WriteText(std::ofstream& out, long mebibytes) {
    for (long i = 0; i < mebibytes; ++i)
        Write(out, support::corpus::Text(1 << 20, static_cast<std::uint32_t>(i + 1)));
}

int MakeBig(const char* path, long mebibytes, bool more) {
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;
    std::vector<core::EntryRecord> records{
        core::PackedRecord("big.bin", size, kStamp, core::PackMethod::Stored)};
    std::vector<std::vector<std::uint8_t>> blocks;
    core::TokenEncoder encoder;
    for (int i = 0; more && i < 10; ++i) {
        const auto method = i % 2 ? core::PackMethod::Compressed : core::PackMethod::Stored;
        const auto contents = support::corpus::Mixed(size / 100, static_cast<std::uint32_t>(i + 7));
        char name[32];
        std::snprintf(name, sizeof name, "more\\part%d.bin", i);
        blocks.push_back(core::PackedDataBlock(encoder, contents, method));
        records.push_back(core::PackedRecord(name, contents.size(), kStamp, method));
        records.back().dataSize = static_cast<std::int32_t>(blocks.back().size());
    }
    std::vector<std::uint8_t> header;
    core::AppendHeader(header, records);
    std::ofstream out(path, std::ios::binary);
    Write(out, header);
    WriteText(out, mebibytes);
    for (const auto& block : blocks)
        Write(out, block);
    return out ? 0 : 1;
}

int MakeText(const char* path, long mebibytes) {
    std::ofstream out(path, std::ios::binary);
    WriteText(out, mebibytes);
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc >= 3 ? argv[1] : "";
    if (kind == "many")
        return MakeMany(argv[2], argc > 3 ? std::atol(argv[3]) : 100'000);
    const long mebibytes = argc > 3 ? std::atol(argv[3]) : 1024;
    if (kind == "big" || kind == "large")
        return MakeBig(argv[2], mebibytes, kind == "large");
    if (kind == "text")
        return MakeText(argv[2], mebibytes);
    std::fprintf(stderr,
                 "usage: reliability_load_archives many ARCHIVE [ENTRIES]\n"
                 "       reliability_load_archives big ARCHIVE [MEBIBYTES]\n"
                 "       reliability_load_archives large ARCHIVE [MEBIBYTES]\n"
                 "       reliability_load_archives text FILE [MEBIBYTES]\n");
    return 2;
}
