// pbo patch make as a user runs it, over archives packed here: the rows and files
// of what was added or changed, in the manifest's order; the removed entries named;
// unpacked folders as NEW giving the same patch; a folder written by --out that
// patch build takes as it is; bad input named with its file, exit 2, nothing
// written.

#include <gtest/gtest.h>

#include "corpus.h"
#include "hand_made_patcher.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

constexpr std::int32_t kStamp = 1300000000;

// OLD and NEW of two archives: in A an entry changed, two added (one in a folder
// that sorts after the files beside it by name but comes first as a folder), one
// removed and one unchanged; B unchanged, so it has no rows. Each version packed
// from its folder under src/.
class PatchMakeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Bytes big = support::corpus::Random(40000, 3);
        Bytes bigChanged = big;
        bigChanged[20000] ^= 1;  // same size, one bit apart
        Write("old/A/scripts/a.sqs", FromString("hint 1;"));
        Write("old/A/scripts/gone.sqs", FromString("bye"));
        Write("old/A/model/w.p3d", big);
        Write("old/A/same.txt", FromString("same"));
        Write("old/B/b.paa", FromString("bee"));
        Write("new/A/scripts/a.sqs", FromString("hint 1;"));
        Write("new/A/scripts/new.sqs", FromString("hello"));
        Write("new/A/scripts/z/deep.sqs", FromString("deep"));
        Write("new/A/model/w.p3d", bigChanged);
        Write("new/A/same.txt", FromString("same"));
        Write("new/B/b.paa", FromString("bee"));
        for (const char* side : {"old", "new"})
            for (const char* base : {"A", "B"}) {
                fs::create_directories(dir_ / (std::string(side) + "_pbo"));
                const ToolRun pack =
                    RunTool({"-q", "pack", (dir_ / "src" / side / base).string(),
                             (dir_ / (std::string(side) + "_pbo") / (std::string(base) + ".pbo"))
                                 .string()});
                ASSERT_EQ(pack.exitCode, 0) << pack.err;
            }
    }
    void Write(const std::string& name, const Bytes& bytes) {
        WriteFile(dir_ / "src" / name, bytes, kStamp);
    }
    ToolRun Make(const std::string& oldDir, const std::string& newDir,
                 const std::string& out = "out") {
        return RunTool({"patch", "make", "--out", (dir_ / out).string(), (dir_ / oldDir).string(),
                        (dir_ / newDir).string()});
    }
    std::string Text(const fs::path& path) {
        const Bytes bytes = ReadFile(path);
        return {bytes.begin(), bytes.end()};
    }
    TempFolder dir_;
};

constexpr const char* kManifest =
    "A\tmodel\\w.p3d\n"
    "A\tscripts\\z\\deep.sqs\n"
    "A\tscripts\\new.sqs\n";

TEST_F(PatchMakeCommandTest, WritesTheRowsAndFilesOfWhatWasAddedOrChanged) {
    const ToolRun run = Make("old_pbo", "new_pbo");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Text(dir_ / "out" / "manifest.txt"), kManifest);
    EXPECT_EQ(
        FilesUnder(dir_ / "out" / "files"),
        (std::vector<std::string>{"A/model/w.p3d", "A/scripts/new.sqs", "A/scripts/z/deep.sqs"}));
    for (const char* name : {"model/w.p3d", "scripts/new.sqs", "scripts/z/deep.sqs"})
        EXPECT_TRUE(ReadFile(dir_ / "out" / "files" / "A" / name) ==
                    ReadFile(dir_ / "src" / "new" / "A" / name))
            << name;
    EXPECT_NE(run.out.find("M A\tmodel\\w.p3d\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("+ A\tscripts\\new.sqs\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("- A\tscripts\\gone.sqs\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 added, 1 removed, 1 changed; 3 rows for 1 archive"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("1 entry removed: a patch lays files over an archive and cannot "
                           "remove it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("same.txt"), std::string::npos) << "an unchanged entry has a row";

    // Without --out the same rows are told, and nothing is written.
    const ToolRun told =
        RunTool({"patch", "make", (dir_ / "old_pbo").string(), (dir_ / "new_pbo").string()});
    EXPECT_EQ(told.exitCode, 0) << told.err;
    EXPECT_EQ(run.out.rfind(told.out, 0), 0u) << told.out;
}

TEST_F(PatchMakeCommandTest, UnpackedFoldersAsNewGiveTheSamePatch) {
    ASSERT_EQ(Make("old_pbo", "new_pbo").exitCode, 0);
    const ToolRun run = Make("old_pbo", "src/new", "out2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Text(dir_ / "out2" / "manifest.txt"), kManifest);
    const auto files = FilesUnder(dir_ / "out" / "files");
    ASSERT_EQ(FilesUnder(dir_ / "out2" / "files"), files);
    for (const std::string& name : files)
        EXPECT_TRUE(ReadFile(dir_ / "out2" / "files" / name) ==
                    ReadFile(dir_ / "out" / "files" / name))
            << name;
}

TEST_F(PatchMakeCommandTest, AnArchiveOnOneSideOnlyIsNamedAndHasNoRows) {
    // C only in NEW: the player has no archive to lay its files over. B only in
    // OLD: a patch cannot remove it.
    WriteFile(dir_ / "src" / "c" / "c.txt", FromString("sea"), kStamp);
    ASSERT_EQ(RunTool({"-q", "pack", (dir_ / "src" / "c").string(),
                       (dir_ / "new_pbo" / "C.pbo").string()})
                  .exitCode,
              0);
    fs::remove(dir_ / "new_pbo" / "B.pbo");
    const ToolRun run = Make("old_pbo", "new_pbo");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Text(dir_ / "out" / "manifest.txt"), kManifest);
    EXPECT_NE(run.err.find((dir_ / "new_pbo" / "C.pbo").string() + ": left out"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find((dir_ / "old_pbo" / "B.pbo").string() + ": not in"), std::string::npos)
        << run.err;
}

TEST_F(PatchMakeCommandTest, PatchBuildTakesTheFolderAsItIs) {
    ASSERT_EQ(Make("old_pbo", "new_pbo").exitCode, 0);
    WriteFile(dir_ / "template.exe",
              patch::test::ProgramWith(patch::test::HandMadePatcherResources()), kStamp);
    const ToolRun build = RunTool({"patch", "build", (dir_ / "out" / "manifest.txt").string(),
                                   (dir_ / "out" / "files").string(),
                                   (dir_ / "template.exe").string(), (dir_ / "p.exe").string()});
    EXPECT_EQ(build.exitCode, 0) << build.err;
    EXPECT_TRUE(fs::exists(dir_ / "p.exe"));
}

TEST_F(PatchMakeCommandTest, RefusesBadInputNamingTheFileAndWritesNothing) {
    // An archive cut short, an entry whose name no patch row can hold, a folder that
    // is not there, nothing changed, and an --out folder that is not empty.
    const Bytes whole = ReadFile(dir_ / "new_pbo" / "A.pbo");
    WriteFile(dir_ / "cut" / "A.pbo", Bytes(whole.begin(), whole.begin() + 40), kStamp);
    WriteFile(dir_ / "colon" / "A" / "scripts" / "a:b.sqs", FromString("x"), kStamp);
    WriteFile(dir_ / "full" / "keep.txt", FromString("mine"), kStamp);
    const struct {
        const char* what;
        std::string oldDir, newDir, out;
        std::string message;
    } cases[] = {
        {"an archive cut short", "old_pbo", "cut", "out", (dir_ / "cut" / "A.pbo").string()},
        {"a name a row cannot hold", "old_pbo", "colon", "out",
         (dir_ / "colon").string() + ": an entry cannot be a row of a patch"},
        {"a folder that is not there", "old_pbo", "none", "out",
         (dir_ / "none").string() + ": is not a folder of archives"},
        {"nothing changed", "old_pbo", "old_pbo", "out", "no entry was added or changed"},
        {"an --out folder with files", "old_pbo", "new_pbo", "full",
         (dir_ / "full").string() + ": the patch goes into a new or empty folder"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Make(c.oldDir, c.newDir, c.out);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_NE(run.err.find("pbo: " + c.message), std::string::npos)
            << c.what << ": " << run.err;
        if (c.out == "full")
            EXPECT_EQ(FilesUnder(dir_ / "full"), std::vector<std::string>{"keep.txt"}) << c.what;
        else
            EXPECT_FALSE(fs::exists(dir_ / c.out)) << c.what;
    }
}

}  // namespace
}  // namespace pbo::test
