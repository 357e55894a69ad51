// Usage: WINEPREFIX=... tools/wine-run.sh build/<dir>/bench/win/worker_bench.exe [MEGABYTES]
//
// Times _CompressPbo and _DecompressPbo of the real kvr_ex.dll (loaded from beside
// this program) on a generated tree of about MEGABYTES (default 100), and the
// core's own EncodeDataBlock and DecodeTokens on the same bytes in this process.
// Prints MB/s for each and the ratio of each worker's time to the core's: the
// goal is a ratio of at most 1.20 (the workers' file work, scan, header and
// progress add at most 20 %).

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes.h"
#include "core/data_block.h"
#include "core/token_decoder.h"
#include "corpus.h"
#include "loader/kvr_ex_library.h"
#include "temp_folder.h"
#include "win32/unique_handle.h"

namespace {

using Clock = std::chrono::steady_clock;
using support::Bytes;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    const win32::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Report(const char* what, double seconds, double megabytes) {
    std::printf("%-28s %8.3f s %8.2f MB/s\n", what, seconds, megabytes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const kvr_ex::Library library = kvr_ex::Library::besideProgram();
    const kvr_ex::WorkerFunction compress = library.worker(kvr_ex::kCompressExport);
    const kvr_ex::WorkerFunction decompress = library.worker(kvr_ex::kDecompressExport);
    if (!compress || !decompress) {
        std::fprintf(stderr, "cannot load the workers of kvr_ex.dll beside this program\n");
        return 1;
    }

    const support::TempFolder temp("kvr_worker_bench_");
    const std::string root = temp.text();
    const std::string source = root + "\\tree";
    CreateDirectoryA(source.c_str(), nullptr);

    // Files of 1 to 4 MB of mixed content in a few folders.
    std::vector<Bytes> contents;
    std::size_t total = 0;
    double writeSeconds = 0;
    for (std::uint32_t i = 0; total < megabytes * 1000000; ++i) {
        const std::string folder = source + "\\d" + std::to_string(i % 4);
        CreateDirectoryA(folder.c_str(), nullptr);
        Bytes content = support::corpus::Mixed((1 + i % 4) * 1000000, i + 1);
        const auto writeStart = Clock::now();
        WriteFileBytes(folder + "\\f" + std::to_string(i) + ".bin", content);
        writeSeconds += Seconds(writeStart);
        total += content.size();
        contents.push_back(std::move(content));
    }
    const double mb = static_cast<double>(total) / 1e6;
    std::printf("tree: %zu files, %.1f MB\n", contents.size(), mb);

    auto start = Clock::now();
    std::vector<Bytes> blocks;
    for (const Bytes& content : contents)
        blocks.push_back(core::EncodeDataBlock(content));
    const double coreEncode = Seconds(start);

    start = Clock::now();
    Bytes out;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        core::DecodeTokens(blocks[i], contents[i].size(), out);
    const double coreDecode = Seconds(start);

    start = Clock::now();
    const bool packed = compress(nullptr, source.c_str(), root.c_str(), nullptr, nullptr);
    const double workerCompress = Seconds(start);

    start = Clock::now();
    const bool unpacked = decompress(nullptr, (root + "\\tree.pbo").c_str(),
                                     (root + "\\out").c_str(), nullptr, nullptr);
    const double workerDecompress = Seconds(start);

    // The floor of the workers' own file work: writing the same bytes once.
    Report("writing the tree's files", writeSeconds, mb);
    Report("core EncodeDataBlock", coreEncode, mb);
    Report("_CompressPbo", workerCompress, mb);
    Report("core DecodeTokens", coreDecode, mb);
    Report("_DecompressPbo", workerDecompress, mb);
    std::printf("ratio compress   worker/core: %.3f\n", workerCompress / coreEncode);
    std::printf("ratio decompress worker/core: %.3f\n", workerDecompress / coreDecode);
    if (!packed || !unpacked) {
        std::fprintf(stderr, "a worker failed\n");
        return 1;
    }
    return 0;
}
