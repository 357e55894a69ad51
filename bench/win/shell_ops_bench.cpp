// Usage: WINEPREFIX=... tools/wine-run.sh build/<dir>/bench/win/shell_ops_bench.exe TREE [ROUNDS]
//
// Times the patcher's folder operations on copies of TREE (for instance an unpacked
// archive): DeleteFolder (the no-follow tree removal) against removing the same
// tree file by file (DeleteFileA, RemoveDirectoryA), and CopyFolder (FO_COPY)
// against CopyFileA file by file. The copies are made untimed beside TREE.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell_ops.h"
#include "unique_handle.h"

namespace {

using patcher::CopyFolder;
using patcher::DeleteFolder;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Walks the tree under `root`: onFolder before a folder's contents, onFile for each
// file, onFolderDone after the contents. Each gets its path relative to `root`
// ("" for `root` itself, else "\\a\\b"), so one walk serves copying and removal.
template <class OnFolder, class OnFile, class OnFolderDone>
void Walk(const std::string& root, const std::string& relative, OnFolder onFolder, OnFile onFile,
          OnFolderDone onFolderDone) {
    onFolder(relative);
    WIN32_FIND_DATAA item;
    win32::FindHandle listing(FindFirstFileA((root + relative + "\\*").c_str(), &item));
    if (listing) {
        do {
            const std::string name = item.cFileName;
            if (name == "." || name == "..")
                continue;
            if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                Walk(root, relative + "\\" + name, onFolder, onFile, onFolderDone);
            else
                onFile(relative + "\\" + name);
        } while (FindNextFileA(listing.get(), &item));
    }
    onFolderDone(relative);
}

void CopyTree(const std::string& from, const std::string& to) {
    Walk(
        from, "",
        [&](const std::string& folder) { CreateDirectoryA((to + folder).c_str(), nullptr); },
        [&](const std::string& file) {
            CopyFileA((from + file).c_str(), (to + file).c_str(), FALSE);
        },
        [](const std::string&) {});
}

void RemoveTree(const std::string& root) {
    Walk(
        root, "", [](const std::string&) {},
        [&](const std::string& file) { DeleteFileA((root + file).c_str()); },
        [&](const std::string& folder) { RemoveDirectoryA((root + folder).c_str()); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_ops_bench TREE [ROUNDS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string work = tree + ".bench";
    double deleteFolder = 0;
    double directDelete = 0;
    double shellCopy = 0;
    double directCopy = 0;
    for (int round = 0; round < rounds; ++round) {
        CreateDirectoryA(work.c_str(), nullptr);
        CopyTree(tree, work + "\\a");
        auto t = Clock::now();
        DeleteFolder(work + "\\a");
        deleteFolder += Seconds(t);

        CopyTree(tree, work + "\\a");
        t = Clock::now();
        RemoveTree(work + "\\a");
        directDelete += Seconds(t);

        CreateDirectoryA((work + "\\into").c_str(), nullptr);
        t = Clock::now();
        CopyFolder(tree, work + "\\into");
        shellCopy += Seconds(t);
        t = Clock::now();
        CopyTree(tree, work + "\\direct");
        directCopy += Seconds(t);
        RemoveTree(work + "\\into");
        RemoveTree(work + "\\direct");
        RemoveDirectoryA(work.c_str());
    }
    std::printf("per round, %s:\n", tree.c_str());
    std::printf("  delete: DeleteFolder %.3f s, file by file %.3f s\n", deleteFolder / rounds,
                directDelete / rounds);
    std::printf("  copy:   shell %.3f s, file by file %.3f s\n", shellCopy / rounds,
                directCopy / rounds);
    return 0;
}
