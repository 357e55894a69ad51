// Usage: WINEPREFIX=... tools/wine-run.sh build/<dir>/bench/win/shell_ops_bench.exe TREE [ROUNDS]
//
// Times the patcher's folder operations on copies of TREE (for instance an unpacked
// archive), DeleteFolder and CopyFolder, against the shell's own (SHFileOperationA
// FO_DELETE and FO_COPY, quiet). The copies are made untimed beside TREE.

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell_ops.h"
#include "win32/unique_handle.h"

namespace {

using patcher::CopyFolder;
using patcher::DeleteFolder;

using Clock = std::chrono::steady_clock;

// Seconds on the steady clock since `since`, which a change of the wall clock does not shift.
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
    // When the listing does not open, no item is visited, but onFolder has already run for this
    // path and onFolderDone still runs.
    win32::FindHandle listing(FindFirstFileA((root + relative + "\\*").c_str(), &item));
    if (listing) {
        do {
            const std::string name = item.cFileName;
            // The listing holds the folder itself and its parent; walking into them would never
            // end.
            if (name == "." || name == "..")
                continue;
            // Every directory entry is walked into, folder links included, with no check of
            // FILE_ATTRIBUTE_REPARSE_POINT.
            if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                Walk(root, relative + "\\" + name, onFolder, onFile, onFolderDone);
            else
                onFile(relative + "\\" + name);
        } while (FindNextFileA(listing.get(), &item));
    }
    onFolderDone(relative);
}

// Untimed copy: onFolder runs before a folder's contents, so each folder exists before its files
// are copied into it; FALSE lets a copy overwrite a file already there, and failures are ignored.
void CopyTree(const std::string& from, const std::string& to) {
    Walk(
        from, "",
        [&](const std::string& folder) { CreateDirectoryA((to + folder).c_str(), nullptr); },
        [&](const std::string& file) {
            CopyFileA((from + file).c_str(), (to + file).c_str(), FALSE);
        },
        [](const std::string&) {});
}

constexpr FILEOP_FLAGS kQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

void ShellDelete(const std::string& path) {
    // pFrom is a list of NUL-terminated names ended by one more NUL: the appended '\0' ends the
    // name, the string's own terminator ends the list.
    const std::string from = path + '\0';
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = kQuietFlags;
    SHFileOperationA(&operation);
}

void ShellCopy(const std::string& source, const std::string& destination) {
    const std::string from = source + '\0';
    // pTo takes the same doubly terminated form.
    const std::string to = destination + '\0';
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = kQuietFlags;
    SHFileOperationA(&operation);
}

// Untimed removal: files are deleted as they are met and each folder is removed in onFolderDone,
// after its contents, when it can be empty.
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
    // Scratch folder beside TREE, rebuilt and removed in each round.
    const std::string work = tree + ".bench";
    double shellDelete = 0;
    double patcherDelete = 0;
    double shellCopy = 0;
    double patcherCopy = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each delete is timed on a fresh untimed copy named a; the second copy reuses the name,
        // which the shell delete has just freed.
        CreateDirectoryA(work.c_str(), nullptr);
        CopyTree(tree, work + "\\a");
        auto t = Clock::now();
        ShellDelete(work + "\\a");
        shellDelete += Seconds(t);

        CopyTree(tree, work + "\\a");
        t = Clock::now();
        DeleteFolder(work + "\\a");
        patcherDelete += Seconds(t);

        // Each copy goes into its own empty folder; both the shell copy and CopyFolder put TREE
        // under its own name inside it.
        CreateDirectoryA((work + "\\shell").c_str(), nullptr);
        t = Clock::now();
        ShellCopy(tree, work + "\\shell");
        shellCopy += Seconds(t);
        CreateDirectoryA((work + "\\patcher").c_str(), nullptr);
        t = Clock::now();
        CopyFolder(tree, work + "\\patcher");
        patcherCopy += Seconds(t);
        // Untimed cleanup, so the next round starts with no scratch folder.
        RemoveTree(work + "\\shell");
        RemoveTree(work + "\\patcher");
        RemoveDirectoryA(work.c_str());
    }
    // Each figure is the total over all rounds divided by the number of rounds.
    std::printf("per round, %s:\n", tree.c_str());
    std::printf("  delete: shell %.3f s, patcher %.3f s\n", shellDelete / rounds,
                patcherDelete / rounds);
    std::printf("  copy:   shell %.3f s, patcher %.3f s\n", shellCopy / rounds,
                patcherCopy / rounds);
    return 0;
}
