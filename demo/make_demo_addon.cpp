// Usage: make_demo_addon MANIFEST OUT_DIR [MEGABYTES] [TREE_DIR]
// Writes the five archives of a demo add-on into OUT_DIR (about MEGABYTES of
// content in all, 100 by default), each packed from a generated tree that holds
// every file the patch's payloads replace and many more. With TREE_DIR the trees
// are written there as well. Deterministic: the same arguments give the same bytes.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_archive.h"
#include "demo_tree.h"
#include "manifest_reader.h"
#include "patch_archives.h"

namespace fs = std::filesystem;

namespace {

// Share of the whole content per archive, in list order.
constexpr std::array<double, 5> kShares = {0.10, 0.30, 0.15, 0.35, 0.10};

bool WriteFile(const fs::path& path, const demo::Bytes& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

fs::path TreePath(const fs::path& root, const std::string& innerPath) {
    std::string portable = innerPath;
    for (char& c : portable)
        if (c == '\\')
            c = '/';
    return root / portable;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_demo_addon MANIFEST OUT_DIR [MEGABYTES] [TREE_DIR]\n");
        return 2;
    }
    std::vector<demo::ManifestRow> rows;
    if (!demo::ReadManifest(argv[1], rows)) {
        std::fprintf(stderr, "cannot read the patch manifest %s\n", argv[1]);
        return 1;
    }
    const fs::path outDir = argv[2];
    const double megabytes = argc > 3 ? std::atof(argv[3]) : 100.0;
    const fs::path treeDir = argc > 4 ? fs::path(argv[4]) : fs::path();

    for (std::size_t i = 0; i < patch::kArchiveBases.size(); ++i) {
        const std::string base(patch::kArchiveBases[i]);
        const auto start = std::chrono::steady_clock::now();
        const auto target = static_cast<std::size_t>(megabytes * kShares[i] * 1024 * 1024);
        const auto files = demo::MakeArchiveTree(demo::PayloadPathsOf(rows, base), target,
                                                 static_cast<std::uint32_t>(i + 1));
        std::size_t contentBytes = 0;
        for (const auto& file : files) {
            contentBytes += file.contents.size();
            if (!treeDir.empty() &&
                !WriteFile(TreePath(treeDir / base, file.name), file.contents)) {
                std::fprintf(stderr, "cannot write the tree under %s\n", treeDir.c_str());
                return 1;
            }
        }
        const demo::Bytes image = demo::PackArchive(files);
        const fs::path archive = outDir / (base + ".pbo");
        if (!WriteFile(archive, image)) {
            std::fprintf(stderr, "cannot write %s\n", archive.c_str());
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-14s %5zu files %8.1f MB content -> %8.1f MB archive (%.1f s)\n",
                    (base + ".pbo").c_str(), files.size(), contentBytes / 1048576.0,
                    image.size() / 1048576.0, seconds);
    }
    return 0;
}
