// Writing the archive: the previous one kept as ARCHIVE.bak, and nothing touched
// when packing is refused or fails.

#include <gtest/gtest.h>

#include <functional>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Writes the contents as src/f.txt with a fixed modification time, packs src into out.pbo, and
// returns the archive's bytes. A non-zero exit is recorded as a failure without stopping the test.
Bytes Pack(const TempFolder& dir, const std::string& contents) {
    WriteFile(dir / "src" / "f.txt", support::corpus::FromString(contents), 1120737600);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "out.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadFile(dir / "out.pbo");
}

// Over three packs in a row, .bak always holds exactly the archive it replaced, so one older
// generation is kept and no other file appears.
TEST(Backup, EachPackKeepsThePreviousArchive) {
    TempFolder dir;
    const Bytes first = Pack(dir, "first");
    EXPECT_FALSE(fs::exists(dir / "out.pbo.bak"));
    const Bytes second = Pack(dir, "second version");
    EXPECT_EQ(ReadFile(dir / "out.pbo.bak"), first);
    const Bytes third = Pack(dir, "third version, longer");
    EXPECT_EQ(ReadFile(dir / "out.pbo.bak"), second);
    EXPECT_EQ(ReadFile(dir / "out.pbo"), third);
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"out.pbo", "out.pbo.bak", "src/f.txt"}));
}

// A stale .bak with no archive beside it keeps its bytes, since there is no previous archive to
// move aside.
TEST(Backup, AnOlderBackupStaysWhenThereIsNoArchive) {
    TempFolder dir;
    WriteFile(dir / "out.pbo.bak", support::corpus::FromString("older"), 0);
    Pack(dir, "new");
    EXPECT_EQ(ReadFile(dir / "out.pbo.bak"), support::corpus::FromString("older"));
}

// One way for pack to refuse a tree: makeTree alters src after fine.txt is written, and the error
// output must contain both reason and named.
struct RefusalCase {
    const char* label;
    std::function<void(const fs::path& src)> makeTree;
    const char* reason;  // part of the message
    std::string named;   // the file the message must name
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Archive and backup both exist before the run. After a refused pack (exit 2) both keep their
// bytes, and no other file is left in out.
TEST_P(Refusal, LeavesArchiveAndBackupUntouched) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "fine.txt", support::corpus::FromString("fine"), 0);
    c.makeTree(dir / "src");
    WriteFile(dir / "out" / "a.pbo", support::corpus::FromString("archive"), 0);
    WriteFile(dir / "out" / "a.pbo.bak", support::corpus::FromString("backup"), 0);

    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "out" / "a.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "out" / "a.pbo"), support::corpus::FromString("archive"));
    EXPECT_EQ(ReadFile(dir / "out" / "a.pbo.bak"), support::corpus::FromString("backup"));
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"a.pbo", "a.pbo.bak"}));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, Refusal,
    ::testing::Values(
        RefusalCase{"file_of_2_GiB",
                    [](const fs::path& src) {
                        WriteFile(src / "huge.bin", {}, 0);
                        // 1 << 31 is 2147483648 bytes, exactly 2 GiB, reached without writing any
                        // data.
                        fs::resize_file(src / "huge.bin", std::uintmax_t{1} << 31);  // sparse
                    },
                    "2 GiB", "huge.bin"},
        RefusalCase{"name_over_255_bytes",
                    [](const fs::path& src) {
                        // A 200-byte folder, a separator and a 55-byte name make a 256-byte entry
                        // path, one over the 255 the message names.
                        WriteFile(src / std::string(200, 'd') / std::string(55, 'f'), {}, 0);
                    },
                    "255", std::string(55, 'f')},
        RefusalCase{"source_missing", [](const fs::path& src) { fs::remove_all(src); },
                    "no such folder", "src"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// An existing folder at the archive path makes pack refuse instead of renaming it to out.pbo.bak,
// and the folder's contents stay as they were.
TEST(Refusal, ArchivePathThatIsAFolderIsNotMovedAside) {
    TempFolder dir;
    WriteFile(dir / "src" / "f.txt", support::corpus::FromString("x"), 0);
    WriteFile(dir / "out.pbo" / "inside.txt", support::corpus::FromString("keep"), 0);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "out.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("out.pbo"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "out.pbo" / "inside.txt"), support::corpus::FromString("keep"));
    EXPECT_FALSE(fs::exists(dir / "out.pbo.bak"));
}

// A missing output folder is not created, so the source file is all that exists afterwards.
TEST(Refusal, ArchiveInAMissingFolderLeavesNothing) {
    TempFolder dir;
    WriteFile(dir / "src" / "f.txt", support::corpus::FromString("x"), 0);
    const auto run =
        RunTool({"pack", (dir / "src").string(), (dir / "missing" / "out.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"src/f.txt"}));
}

}  // namespace
}  // namespace pbo::test
