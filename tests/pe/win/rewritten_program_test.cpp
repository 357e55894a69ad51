// Programs rewritten by the resource section's code, loaded by the system: the probe
// run with its resources replaced, kept and added (in place and in a new section), and
// the patcher itself mapped and started with a payload replaced.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pe/resource_section.h"
#include "win32/process_handles.h"
#include "win32/resource_bytes.h"
#include "win32/unique_handle.h"
#include "wine_path.h"

namespace pe::test {
namespace {

namespace fs = std::filesystem;

// Binary mode with istreambuf_iterator reads every byte to the end of the stream, with no newline
// translation.
Bytes ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Bytes that differ from row to row, as payloads do.
Bytes Payload(int row, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(row) * 7) >> 3);
    return bytes;
}

class RewrittenProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at once from sharing a folder.
        folder_ =
            fs::temp_directory_path() / ("pe_rewrite_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(folder_, ignored);
    }

    // Reads the image, lists its resources, lets `change` edit that list, and writes the result
    // under the test's folder as `name`.
    fs::path Rewritten(const fs::path& from, const char* name,
                       void (*change)(std::vector<Resource>&)) {
        const Bytes image = ReadFileBytes(from);
        std::string error;
        const auto headers = ReadImageHeaders(image, error);
        EXPECT_TRUE(headers) << error;
        auto resources = ReadResources(*headers, error);
        EXPECT_TRUE(resources) << error;
        change(*resources);
        const auto out = WithResources(image, *resources, error);
        EXPECT_TRUE(out) << error;
        const fs::path path = folder_ / name;
        // When rebuilding fails, an empty file is still written, so the run that follows fails as
        // well instead of finding an older file.
        WriteFileBytes(path, out ? *out : Bytes{});
        return path;
    }

    fs::path folder_;
};

// The command line that runs `program` with `arguments`.
std::string CommandLine(const fs::path& program, const std::string& arguments) {
    std::string line(1, '"');
    line.append(program.string()).append("\" ").append(arguments);
    return line;
}

struct ProbeRun {
    DWORD exitCode = 0;
    std::string output;
};

// Runs the probe for one resource and collects what it writes.
ProbeRun RunProbe(const fs::path& program, const std::string& type, const std::string& name) {
    // The pipe's handles are created inheritable so the write end can become the child's standard
    // output and error.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    win32::KernelHandle reader(readEnd), writer(writeEnd);
    // Only the write end may pass to the child; the read end stays with the test.
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    std::string commandLine = CommandLine(program, type + " " + name);
    PROCESS_INFORMATION info{};
    ProbeRun run;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
        return run;
    }
    const win32::ProcessHandles process(info);
    // Closing the parent's copy of the write end leaves the child holding the only one, so
    // ReadFile fails or returns 0 bytes when the child exits; otherwise the loop below would block
    // forever.
    writer = win32::KernelHandle();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader.get(), buffer, sizeof(buffer), &got, nullptr) && got != 0)
        run.output.append(buffer, got);
    // Output is read to the end first, so a child that fills the pipe is never left waiting on a
    // parent that waits on it.
    WaitForSingleObject(process.process.get(), INFINITE);
    GetExitCodeProcess(process.process.get(), &run.exitCode);
    return run;
}

const fs::path kProbe = support::WindowsPathFromWine(PE_PROBE_EXE);
const fs::path kPatcher = support::WindowsPathFromWine(PATCHER_EXE);

// PATCH1 is replaced with language 0 and PATCH2 is added with 0x409; DLL/kvr_ex and #10/#7 must
// come through unchanged from the probe's own resources.
TEST_F(RewrittenProgramTest, ProbeRunsAndFindsItsResourcesWhenTheTreeFitsItsPlace) {
    const fs::path program = Rewritten(kProbe, "small.exe", [](std::vector<Resource>& r) {
        SetResource(r, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"), Text("replaced"),
                    0);
        SetResource(r, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH2"), Text("added"),
                    0x409);
    });
    const struct {
        const char* type;
        const char* name;
        DWORD exitCode;
        const char* output;
    } cases[] = {
        {"RCDATA1", "PATCH1", 0, "replaced"},
        {"rcdata1", "patch2", 0, "added"},  // found as FindResourceA finds names
        {"DLL", "kvr_ex", 0, "MZ stands in for the library"},
        {"#10", "#7", 0, "numbered"},
        {"RCDATA1", "PATCH3", 3, ""},
    };
    for (const auto& c : cases) {
        const ProbeRun run = RunProbe(program, c.type, c.name);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.type << " " << c.name;
        EXPECT_EQ(run.output, c.output) << c.type << " " << c.name;
    }
}

// 83 payloads, one of a megabyte: more than the old section's room, so the tree goes
// into a new last section.
TEST_F(RewrittenProgramTest, ProbeRunsAndFindsItsResourcesInANewSection) {
    // Every RCDATA1 entry is removed first, so only the 83 new ones remain; sizes run 100 + 37 ×
    // row, from 137 at row 1 to 3171 at row 83, with row 42 at 1 << 20 bytes.
    const fs::path program = Rewritten(kProbe, "large.exe", [](std::vector<Resource>& r) {
        RemoveResources(r, ResourceId::Name("RCDATA1"));
        for (int row = 1; row <= 83; ++row)
            SetResource(
                r, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH" + std::to_string(row)),
                Payload(row, row == 42 ? 1 << 20 : 100 + 37 * static_cast<std::size_t>(row)),
                0x409);
    });
    // These rows check the first, the largest and the last entry.
    for (const int row : {1, 42, 83}) {
        const ProbeRun run = RunProbe(program, "RCDATA1", "PATCH" + std::to_string(row));
        EXPECT_EQ(run.exitCode, 0u) << row;
        const Bytes expected =
            Payload(row, row == 42 ? 1 << 20 : 100 + 37 * static_cast<std::size_t>(row));
        // EXPECT_TRUE reports only the row on a mismatch, not both megabyte strings.
        EXPECT_TRUE(run.output == std::string(expected.begin(), expected.end())) << row;
    }
    // Removing the RCDATA1 type must leave the DLL type's entries in place.
    EXPECT_EQ(RunProbe(program, "DLL", "KVR_EX").output, "MZ stands in for the library");
}

// The patcher with one payload replaced: the system maps it as an image, gives the
// new payload and the unchanged library back, and starts it.
TEST_F(RewrittenProgramTest, PatcherLoadsAndGivesItsResourcesBack) {
    const fs::path program = Rewritten(kPatcher, "PboPatcher.exe", [](std::vector<Resource>& r) {
        SetResource(r, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"),
                    Text("a payload of the author's"), 0);
    });
    // Both files are mapped as image resources, without running them, so the original's resources
    // can be compared byte for byte with the rewritten one's.
    const win32::ModuleHandle original(
        LoadLibraryExA(kPatcher.string().c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    const win32::ModuleHandle rewritten(
        LoadLibraryExA(program.string().c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(original.valid());
    ASSERT_TRUE(rewritten.valid()) << "error " << GetLastError();
    // A data-file module's handle has its low bits set; its resources are found alike.
    const auto payload = win32::ResourceBytes(rewritten.get(), "PATCH1", "RCDATA1");
    ASSERT_TRUE(payload);
    EXPECT_EQ(std::string(payload->begin(), payload->end()), "a payload of the author's");
    for (const char* name : {"KVR_EX", "PATCH83"}) {
        // KVR_EX is looked up under type DLL, PATCH83 under RCDATA1; both must be byte-identical
        // before and after.
        const char* type = name[0] == 'K' ? "DLL" : "RCDATA1";
        const auto before = win32::ResourceBytes(original.get(), name, type);
        const auto after = win32::ResourceBytes(rewritten.get(), name, type);
        ASSERT_TRUE(before && after) << name;
        EXPECT_TRUE(std::equal(before->begin(), before->end(), after->begin(), after->end()))
            << name;
    }
    // Type 5 is RT_DIALOG; the untouched dialog must still be found.
    EXPECT_TRUE(FindResourceA(rewritten.get(), "MAIN_WINDOW", MAKEINTRESOURCEA(5)));

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string commandLine = CommandLine(program, "");
    // CREATE_SUSPENDED needs the loader to accept the rewritten image, but none of its code runs
    // before it is terminated.
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &info))
        << "the system does not start the rewritten patcher: error " << GetLastError();
    const win32::ProcessHandles process(info);
    TerminateProcess(process.process.get(), 0);
    // Waiting lets the process release the file before TearDown deletes the folder.
    WaitForSingleObject(process.process.get(), INFINITE);
}

}  // namespace
}  // namespace pe::test
