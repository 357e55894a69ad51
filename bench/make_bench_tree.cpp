// Writes a folder of generated files shaped like an add-on's source tree, for
// comparing pbo with everyday archivers on the same bytes:
//
//   make_bench_tree DIR [FILES [MEGABYTES]]      (default 5061 files, 228 MB)
//
// Many small scripts and configs, fewer binary models and animations, some
// already-compressed textures and sounds (incompressible), and a few large mixed
// files; sizes spread over four orders of magnitude, most files small. The same
// arguments always give the same bytes.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"

namespace {

namespace fs = std::filesystem;
using support::corpus::Bytes;

struct Kind {
    const char* folder;
    const char* extension;
    int share;               // in hundredths of the files
    double medianKilobytes;  // of a log-normal size
};

constexpr Kind kKinds[] = {
    {"scripts", ".sqf", 38, 6}, {"config", ".cpp", 12, 12},   {"models", ".p3d", 20, 60},
    {"anims", ".rtm", 8, 40},   {"textures", ".paa", 12, 90}, {"sounds", ".wss", 6, 120},
    {"data", ".bin", 4, 300},
};

// xorshift32, as the corpus uses: the same on every platform.
std::uint32_t Next(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

double Uniform(std::uint32_t& s) {
    return (Next(s) >> 8) / 16777216.0;
}

Bytes Contents(const Kind& kind, std::size_t size, std::uint32_t seed) {
    const std::string folder = kind.folder;
    if (folder == "scripts" || folder == "config")
        return support::corpus::Text(size, seed);
    if (folder == "models" || folder == "anims")
        return support::corpus::BinaryLike(size, seed);
    if (folder == "textures" || folder == "sounds")
        return support::corpus::Random(size, seed);
    return support::corpus::Mixed(size, seed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_bench_tree DIR [FILES [MEGABYTES]]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const long files = argc > 2 ? std::atol(argv[2]) : 5061;
    const double megabytes = argc > 3 ? std::atof(argv[3]) : 228;
    if (files <= 0 || megabytes <= 0) {
        std::fprintf(stderr, "make_bench_tree: FILES and MEGABYTES must be above 0\n");
        return 2;
    }

    // Draw every size first, then scale them all to the total asked for.
    std::uint32_t rng = 0x5EED1234u;
    std::vector<std::pair<const Kind*, double>> drawn;
    double sum = 0;
    for (long i = 0; i < files; ++i) {
        int pick = static_cast<int>(Next(rng) % 100);
        const Kind* kind = &kKinds[0];
        for (const Kind& k : kKinds) {
            kind = &k;
            if ((pick -= k.share) < 0)
                break;
        }
        // Box-Muller: a normal deviate for a log-normal size with sigma 1.3.
        const double u1 = Uniform(rng) + 1e-12, u2 = Uniform(rng);
        const double normal = std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
        const double size = kind->medianKilobytes * 1024 * std::exp(1.3 * normal);
        drawn.emplace_back(kind, size);
        sum += size;
    }
    const double scale = megabytes * 1e6 / sum;
    std::uint64_t total = 0;
    for (long i = 0; i < files; ++i) {
        const Kind& kind = *drawn[static_cast<std::size_t>(i)].first;
        const auto size = static_cast<std::size_t>(
            std::max(1.0, drawn[static_cast<std::size_t>(i)].second * scale));
        const fs::path dir = root / kind.folder / ("part" + std::to_string(i % 23));
        fs::create_directories(dir);
        const Bytes bytes = Contents(kind, size, static_cast<std::uint32_t>(i + 1));
        std::ofstream out(dir / ("file" + std::to_string(i) + kind.extension), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "make_bench_tree: cannot write under %s\n", dir.string().c_str());
            return 1;
        }
        total += size;
    }
    std::printf("%ld files, %llu bytes under %s\n", files, static_cast<unsigned long long>(total),
                root.string().c_str());
    return 0;
}
