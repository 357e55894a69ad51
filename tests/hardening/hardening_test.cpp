// The hardening of the Windows binaries, seen from outside a process built with
// it (hardening_probe.cpp): an overrun stack buffer or an overrunning fortified
// copy ends the process at once with STATUS_STACK_BUFFER_OVERRUN, the stack guard
// is seeded afresh for each run, and no crypto DLL is loaded before main, so that a
// bcrypt.dll planted beside the program never runs. The toolchain's own guard
// (libssp's ssp.o) is the control: it loads the planted DLL.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "file_helpers.h"
#include "win32/process_handles.h"

namespace {

using kvr::test::PathExists;
using kvr::test::ReadFileBytes;

constexpr DWORD kFailFast = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN

// How the fail-fast instruction (int 0x29) ends a process here. 32-bit Wine, whose
// i386 code runs through qemu-user on these machines, does not know it and raises
// STATUS_ILLEGAL_INSTRUCTION at that very instruction (WINEDEBUG=+seh shows the
// address); Windows and 64-bit Wine end the process with the fail-fast status.
constexpr DWORD kFailFastEnds = sizeof(void*) == 8 ? kFailFast : 0xC000001D;

std::string BesideTests(std::string_view name) {
    char exe[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, length);
    return path.substr(0, path.rfind('\\') + 1) + std::string(name);
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Tells Wine to prefer a DLL beside one program to its own copy, as Windows does
// for a DLL that is not a KnownDLL: the per-program override of Wine's registry,
// removed again at the end. (A WINEDLLOVERRIDES in the environment block handed to
// CreateProcess does not reach the child's loader.) Windows ignores the key.
class PreferPlantedDll {
  public:
    PreferPlantedDll(const std::string& program, const char* dll)
        : key_("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides") {
        static const char kNativeFirst[] = "native,builtin";
        EXPECT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key_.c_str(), dll, REG_SZ, kNativeFirst,
                                  sizeof kNativeFirst),
                  ERROR_SUCCESS);
    }
    ~PreferPlantedDll() {
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        const std::string program = key_.substr(0, key_.rfind('\\'));
        RegDeleteKeyA(HKEY_CURRENT_USER, program.c_str());
    }
    PreferPlantedDll(const PreferPlantedDll&) = delete;
    PreferPlantedDll& operator=(const PreferPlantedDll&) = delete;

  private:
    std::string key_;
};

// Runs `exe MODE REPORT` and gives its exit code (99 when it cannot be started).
DWORD RunProbe(const std::string& exe, std::string_view mode, const std::string& report) {
    std::string command = "\"";
    command += exe;
    command += "\" ";
    command += mode;
    command += " \"";
    command += report;
    command += "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        ADD_FAILURE() << "cannot start " << command << " (error " << GetLastError() << ")";
        return 99;
    }
    const win32::ProcessHandles child(info);
    WaitForSingleObject(child.process.get(), INFINITE);
    DWORD exitCode = 99;
    GetExitCodeProcess(child.process.get(), &exitCode);
    return exitCode;
}

struct FaultCase {
    const char* mode;
    const char* what;
    friend void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.mode; }
};

class OverrunTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OverrunTest, EndsTheProcessAtOnce) {
    support::TempFolder temp;
    const std::string report = temp.text("report.txt");
    const DWORD exitCode = RunProbe(BesideTests("hardening_probe.exe"), GetParam().mode, report);
    EXPECT_EQ(exitCode, kFailFastEnds)
        << GetParam().what << ": exit code 0x" << std::hex << exitCode;
    EXPECT_FALSE(PathExists(report)) << GetParam().what << ": the program went on after it";
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, OverrunTest,
    ::testing::Values(FaultCase{"smash", "a stack buffer overrun in a protected function"},
                      FaultCase{"fortify", "a memcpy past the end of a buffer of known size"}),
    [](const auto& param) { return std::string(param.param.mode); });

// Two runs, two guards, neither the start value the binary carries.
TEST(StackGuard, IsSeededAfreshForEachRun) {
    support::TempFolder temp;
    const std::string probe = BesideTests("hardening_probe.exe");
    std::string guards[2];
    for (int run = 0; run < 2; ++run) {
        const std::string report = temp.text("report" + std::to_string(run) + ".txt");
        ASSERT_EQ(RunProbe(probe, "report", report), 0u);
        const std::string text = ReadText(report);
        const auto start = text.find("guard=");
        ASSERT_NE(start, std::string::npos) << text;
        guards[run] = text.substr(start + 6, text.find('\n', start) - start - 6);
    }
    const std::string startValue = sizeof(void*) == 8 ? "2b992ddfa232f0c5" : "a232f0c5";
    for (const auto& guard : guards) {
        EXPECT_NE(guard, startValue);
        EXPECT_NE(guard, "0");
    }
    EXPECT_NE(guards[0], guards[1]);
}

// A bcrypt.dll beside the program, Wine told to prefer it to its own (as Windows
// does for a DLL that is not a KnownDLL): the project's guard loads no crypto DLL
// before main, so the planted one never runs; the toolchain's guard runs it.
struct PlantCase {
    const char* probe;
    bool plantedRuns;
    friend void PrintTo(const PlantCase& plant, std::ostream* out) { *out << plant.probe; }
};

class PlantedCryptoDllTest : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedCryptoDllTest, RunsOnlyWithTheToolchainGuard) {
    support::TempFolder temp;
    // A name of its own for each case, for the override below to name: the cases may
    // run side by side.
    const std::string program = std::string("planted_") + GetParam().probe;
    const std::string exe = temp.text(program);
    const std::string planted = temp.text("bcrypt.dll");
    ASSERT_TRUE(CopyFileA(BesideTests(GetParam().probe).c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(BesideTests("planted\\bcrypt.dll").c_str(), planted.c_str(), FALSE));
    const PreferPlantedDll preferPlanted(program, "bcrypt");
    const std::string report = temp.text("report.txt");

    ASSERT_EQ(RunProbe(exe, "report", report), 0u);
    const std::string text = ReadText(report);
    if (GetParam().plantedRuns) {
        EXPECT_TRUE(PathExists(planted + ".loaded")) << "the control did not load the planted DLL";
    } else {
        EXPECT_FALSE(PathExists(planted + ".loaded")) << "the planted bcrypt.dll ran";
        EXPECT_NE(text.find("loaded=\n"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, PlantedCryptoDllTest,
                         ::testing::Values(PlantCase{"hardening_probe.exe", false},
                                           PlantCase{"hardening_probe_stock.exe", true}),
                         [](const auto& param) {
                             return std::string(param.param.plantedRuns ? "ToolchainGuard"
                                                                        : "ProjectGuard");
                         });

}  // namespace
