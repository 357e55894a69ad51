// Usage: library_round_trip KVR_EX_DLL ADDON_DIR WORK_DIR
// The baseline of the patch-run benchmark: unpacks and packs again each of the
// five archives of ADDON_DIR straight through the codec library, in one process,
// with no window, and prints the time of each step (QueryPerformanceCounter).
// The archives are first copied into WORK_DIR, which the run then uses.

#include <windows.h>

#include <cstdio>
#include <string>

#include "loader/kvr_ex_library.h"
#include "patch_archives.h"
#include "wine_path.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: library_round_trip KVR_EX_DLL ADDON_DIR WORK_DIR\n");
        return 2;
    }
    const kvr_ex::Library library(support::WindowsPathFromWine(argv[1]));
    const kvr_ex::WorkerFunction decompress = library.worker(kvr_ex::kDecompressExport);
    const kvr_ex::WorkerFunction compress = library.worker(kvr_ex::kCompressExport);
    if (!decompress || !compress) {
        std::fprintf(stderr, "cannot load the workers of %s\n", argv[1]);
        return 1;
    }
    const std::string addon = support::WindowsPathFromWine(argv[2]);
    const std::string work = support::WindowsPathFromWine(argv[3]);
    const std::string archives = work + "\\archives";
    const std::string unpack = work + "\\unpack";
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(archives.c_str(), nullptr);
    for (std::string_view base : patch::kArchiveBases) {
        const std::string name = std::string(base) + ".pbo";
        DeleteFileA((archives + "\\" + name + ".bak").c_str());
        if (!CopyFileA((addon + "\\" + name).c_str(), (archives + "\\" + name).c_str(), FALSE)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", name.c_str(), addon.c_str());
            return 1;
        }
    }

    double unpackTotal = 0;
    double packTotal = 0;
    for (std::string_view base : patch::kArchiveBases) {
        const std::string name(base);
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        const bool unpacked = decompress(nullptr, (archives + "\\" + name + ".pbo").c_str(),
                                         unpack.c_str(), nullptr, nullptr);
        QueryPerformanceCounter(&t1);
        const bool packed = unpacked && compress(nullptr, (unpack + "\\" + name).c_str(),
                                                 archives.c_str(), nullptr, nullptr);
        QueryPerformanceCounter(&t2);
        if (!packed) {
            std::fprintf(stderr, "%s.pbo: the library failed to %s it\n", name.c_str(),
                         unpacked ? "pack" : "unpack");
            return 1;
        }
        unpackTotal += Seconds(t0, t1);
        packTotal += Seconds(t1, t2);
        std::printf("%-14s unpack %7.2f s  pack %7.2f s\n", (name + ".pbo").c_str(),
                    Seconds(t0, t1), Seconds(t1, t2));
    }
    std::printf("library round trip: %.2f s (unpack %.2f s, pack %.2f s)\n",
                unpackTotal + packTotal, unpackTotal, packTotal);
    return 0;
}
