// The process is ended at several moments of a pack (TerminateProcess on a child
// running _CompressPbo over a large generated folder). Whatever the moment, the
// user's archive is still there byte for byte: under its own name, or as ".bak"
// beside the new one.

#include <gtest/gtest.h>

#include <chrono>

#include "archive_writer.h"
#include "corpus.h"
#include "temp_folder.h"

namespace pbo::reliability {
namespace {

using kvr::test::Bytes;
using kvr::test::PathExists;
using kvr::test::ReadFileBytes;
using kvr::test::WriteFileBytes;
using kvr::test::WriteTreeFile;

class ProcessHandles {
  public:
    explicit ProcessHandles(const PROCESS_INFORMATION& info) : info_(info) {}
    ~ProcessHandles() {
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    ProcessHandles(const ProcessHandles&) = delete;
    ProcessHandles& operator=(const ProcessHandles&) = delete;
    HANDLE process() const { return info_.hProcess; }

  private:
    PROCESS_INFORMATION info_;
};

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
    ProcessHandles child(info);
    if (WaitForSingleObject(child.process(), static_cast<DWORD>(killAfter.count())) ==
        WAIT_TIMEOUT) {
        TerminateProcess(child.process(), 9);
        WaitForSingleObject(child.process(), 30'000);
    }
    GetExitCodeProcess(child.process(), &exitCode);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST(KillDuringPack, TheUserArchiveSurvivesEveryMoment) {
    kvr::test::TempFolder temp;
    // 24 files of 512 KiB: long enough under Wine to be caught in every phase.
    for (int i = 0; i < 24; ++i)
        WriteTreeFile(temp.path(), "src\\part" + std::to_string(i) + ".bin",
                      corpus::Mixed(512 * 1024, static_cast<std::uint32_t>(i + 1)));
    const Bytes userContents = corpus::Text(3000, 42);
    const PackItem item{"user.txt", userContents, 1120737600};
    const Bytes userArchive = BuildArchive(std::span(&item, 1), PackMethod::Compressed);
    const std::string archive = temp / "out\\src.pbo";
    const std::string backup = archive + ".bak";

    auto reset = [&] {
        DeleteFileA(backup.c_str());
        WriteTreeFile(temp.path(), "out\\src.pbo", userArchive);
    };

    // One run to the end tells how long a whole pack takes here.
    reset();
    DWORD exitCode = 0;
    const auto whole = RunChild(temp / "src", temp / "out", std::chrono::minutes(5), exitCode);
    ASSERT_EQ(exitCode, 0u);
    ASSERT_EQ(ReadFileBytes(backup), userArchive);
    std::printf("a whole pack in the child takes %lld ms\n", static_cast<long long>(whole.count()));

    int killed = 0;
    for (int step = 0; step <= 12; ++step) {
        const auto delay = whole * step / 12;
        SCOPED_TRACE(delay.count());
        reset();
        RunChild(temp / "src", temp / "out", delay, exitCode);
        killed += exitCode == 9;
        const bool keptAsArchive = PathExists(archive) && ReadFileBytes(archive) == userArchive;
        const bool keptAsBackup = PathExists(backup) && ReadFileBytes(backup) == userArchive;
        std::printf("killed after %5lld ms (exit %lu): archive %s, backup %s\n",
                    static_cast<long long>(delay.count()), exitCode,
                    !PathExists(archive) ? "missing"
                    : keptAsArchive      ? "= user's"
                                         : "new",
                    !PathExists(backup) ? "missing"
                    : keptAsBackup      ? "= user's"
                                        : "other");
        EXPECT_TRUE(keptAsArchive || keptAsBackup);
    }
    std::printf("%d of 13 runs were ended before they finished\n", killed);
    EXPECT_GE(killed, 6);
}

}  // namespace
}  // namespace pbo::reliability
