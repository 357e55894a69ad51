// The process is ended at several moments of a pack (TerminateProcess on a child
// running _CompressPbo over a large generated folder). Whatever the moment, the
// archive's name holds the user's archive, or the complete new archive with the
// user's as ".bak", or nothing with the user's as ".bak": never a broken file. The
// unfinished archive a killed pack leaves is removed by the next pack.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/archive_writer.h"
#include "corpus.h"
#include "file_helpers.h"
#include "win32/process_handles.h"

namespace reliability {
namespace {

using kvr::test::Bytes;
using kvr::test::PathExists;
using kvr::test::ReadFileBytes;
using kvr::test::WriteFileBytes;
using kvr::test::WriteTreeFile;

std::string ChildPath() {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    return path.substr(0, path.rfind('\\') + 1) + "reliability_pack_child.exe";
}

// Runs the child; ends it after `killAfter` unless it is done by then. The time the
// child ran; exit code in `exitCode` (STILL_ACTIVE never: a killed child gives 9).
std::chrono::milliseconds RunChild(const std::string& source, const std::string& destination,
                                   std::chrono::milliseconds killAfter, DWORD& exitCode) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of + here.
    std::string command = "\"";
    command += ChildPath();
    command += "\" \"";
    command += source;
    command += "\" \"";
    command += destination;
    command += "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        ADD_FAILURE() << "cannot start " << command;
        exitCode = 99;
        return {};
    }
    const win32::ProcessHandles child(info);
    if (WaitForSingleObject(child.process.get(), static_cast<DWORD>(killAfter.count())) ==
        WAIT_TIMEOUT) {
        TerminateProcess(child.process.get(), 9);
        WaitForSingleObject(child.process.get(), 30'000);
    }
    GetExitCodeProcess(child.process.get(), &exitCode);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST(KillDuringPack, TheUserArchiveSurvivesEveryMoment) {
    support::TempFolder temp;
    // 24 files of 512 KiB: long enough under Wine to be caught in every phase.
    for (int i = 0; i < 24; ++i)
        WriteTreeFile(temp.text(), "src\\part" + std::to_string(i) + ".bin",
                      support::corpus::Mixed(512 * 1024, static_cast<std::uint32_t>(i + 1)));
    const Bytes userContents = support::corpus::Text(3000, 42);
    const core::PackItem item{"user.txt", userContents, 1120737600};
    const Bytes userArchive = core::BuildArchive(std::span(&item, 1), core::PackMethod::Compressed);
    const std::string archive = temp.text("out\\src.pbo");
    const std::string backup = archive + ".bak";

    const std::string unfinished = archive + ".kv~";
    // The unfinished file of one killed run stays for the next run to remove.
    auto reset = [&] {
        DeleteFileA(backup.c_str());
        WriteTreeFile(temp.text(), "out\\src.pbo", userArchive);
    };

    // One run to the end tells how long a whole pack takes here, and gives the
    // archive every finished run writes (same files, same time stamps).
    reset();
    DWORD exitCode = 0;
    const auto whole =
        RunChild(temp.text("src"), temp.text("out"), std::chrono::minutes(5), exitCode);
    ASSERT_EQ(exitCode, 0u);
    ASSERT_EQ(ReadFileBytes(backup), userArchive);
    const Bytes newArchive = ReadFileBytes(archive);
    ASSERT_NE(newArchive, userArchive);
    EXPECT_FALSE(PathExists(unfinished));
    std::printf("a whole pack in the child takes %lld ms\n", static_cast<long long>(whole.count()));

    int killed = 0;
    int leftUnfinished = 0;
    std::vector<std::chrono::milliseconds> caughtMidPack;
    for (int step = 0; step <= 12; ++step) {
        const auto delay = whole * step / 12;
        SCOPED_TRACE(delay.count());
        reset();
        RunChild(temp.text("src"), temp.text("out"), delay, exitCode);
        killed += exitCode == 9;
        if (PathExists(unfinished)) {
            ++leftUnfinished;
            caughtMidPack.push_back(delay);
        }
        const bool named = PathExists(archive);
        const Bytes atName = named ? ReadFileBytes(archive) : Bytes{};
        const bool userAsBackup = PathExists(backup) && ReadFileBytes(backup) == userArchive;
        const bool untouched = named && atName == userArchive;
        const bool replaced = named && atName == newArchive && userAsBackup;
        const bool movedAside = !named && userAsBackup;
        std::printf("killed after %5lld ms (exit %lu): archive %s, backup %s, unfinished %s\n",
                    static_cast<long long>(delay.count()), exitCode,
                    !named                 ? "missing"
                    : untouched            ? "= user's"
                    : atName == newArchive ? "= new, complete"
                                           : "BROKEN",
                    !PathExists(backup) ? "missing"
                    : userAsBackup      ? "= user's"
                                        : "other",
                    PathExists(unfinished) ? "left" : "none");
        EXPECT_TRUE(untouched || replaced || movedAside);
    }
    std::printf("%d of 13 runs were ended before they finished, %d left an unfinished file\n",
                killed, leftUnfinished);
    EXPECT_GE(killed, 6);
    EXPECT_GE(leftUnfinished, 1);

    // A run killed halfway, then one to the end: the leftover goes, the archive is
    // the finished one and the user's stays in ".bak".
    // The child's own timing varies on a busy machine: the moments that caught a pack
    // mid-way above are tried again until one does so once more.
    bool caught = false;
    for (int round = 0; round < 3 && !caught; ++round) {
        for (const auto delay : caughtMidPack) {
            reset();
            // A leftover of the run before would pass for this run's own when this
            // one is ended before it gets as far as removing it.
            DeleteFileA(unfinished.c_str());
            RunChild(temp.text("src"), temp.text("out"), delay, exitCode);
            caught = exitCode == 9 && PathExists(unfinished);
            if (caught)
                break;
        }
    }
    ASSERT_TRUE(caught);
    ASSERT_FALSE(PathExists(archive));
    RunChild(temp.text("src"), temp.text("out"), std::chrono::minutes(5), exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(PathExists(unfinished));
    EXPECT_EQ(ReadFileBytes(archive), newArchive);
    EXPECT_EQ(ReadFileBytes(backup), userArchive);
}

}  // namespace
}  // namespace reliability
