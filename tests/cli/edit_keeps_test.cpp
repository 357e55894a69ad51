// pbo add and pbo rm keep what they do not change, and pack keeps of the archive
// it replaces what is not its contents: the archive's permission bits (and on
// Linux its owner and group),
// a link to the archive (the archive it reaches is edited, the link stays), and no
// temporary file of an edit that was killed outlives the next edit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

Bytes WriteArchive(const fs::path& archive) {
    const std::vector<core::PackItem> items = {{"a.txt", FromString("a"), 1100000000},
                                               {"b.txt", FromString("b"), 1100000000}};
    const Bytes image = core::BuildArchive(items, core::PackMethod::Compressed);
    WriteFile(archive, image, 0);
    return image;
}

std::vector<std::string> AddC(const TempFolder& dir, const fs::path& archive) {
    WriteFile(dir / "src" / "c.txt", FromString("c"), 1100000000);
    return {"add", "--base", (dir / "src").string(), archive.string(),
            (dir / "src" / "c.txt").string()};
}

std::vector<std::string> PackC(const TempFolder& dir, const fs::path& archive) {
    WriteFile(dir / "src" / "c.txt", FromString("c"), 1100000000);
    return {"pack", "--quiet", (dir / "src").string(), archive.string()};
}

std::vector<std::string> RemoveB(const TempFolder&, const fs::path& archive) {
    return {"rm", archive.string(), "b.txt"};
}

struct KeepCase {
    const char* label;
    fs::perms mode;
    std::vector<std::string> (*edit)(const TempFolder& dir, const fs::path& archive);
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.label;
}

class EditKeeps : public ::testing::TestWithParam<KeepCase> {};

TEST_P(EditKeeps, ThePermissionBits) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path archive = dir / "a.pbo";
    WriteArchive(archive);
    fs::permissions(archive, c.mode);
    const auto run = RunTool(c.edit(dir, archive));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::status(archive).permissions(), c.mode);
}

TEST_P(EditKeeps, TheOwnerAndGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path archive = dir / "a.pbo";
    WriteArchive(archive);
    fs::permissions(archive, c.mode);
    constexpr uid_t kUser = 4321;
    constexpr gid_t kGroup = 8765;
    ASSERT_EQ(chown(archive.c_str(), kUser, kGroup), 0);
    const auto run = RunTool(c.edit(dir, archive));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat(archive.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(fs::status(archive).permissions(), c.mode);
}

TEST_P(EditKeeps, ALinkToTheArchive) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path archive = dir / "real" / "a.pbo";
    const Bytes before = WriteArchive(archive);
    const fs::path link = dir / "link.pbo";
    fs::create_symlink(archive, link);
    const auto run = RunTool(c.edit(dir, link));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), archive);
    EXPECT_NE(ReadFile(archive), before);
    EXPECT_EQ(ReadFile(dir / "real" / "a.pbo.bak"), before);
    EXPECT_FALSE(fs::exists(dir / "link.pbo.bak"));
}

INSTANTIATE_TEST_SUITE_P(Edits, EditKeeps,
                         ::testing::Values(KeepCase{"add_0640", fs::perms(0640), AddC},
                                           KeepCase{"rm_0600", fs::perms(0600), RemoveB},
                                           KeepCase{"rm_0444", fs::perms(0444), RemoveB},
                                           KeepCase{"pack_0640", fs::perms(0640), PackC},
                                           KeepCase{"pack_0400", fs::perms(0400), PackC}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// A new archive is any new file: the mode the user's umask gives.
TEST(PackKeeps, NothingForANewArchive) {
    TempFolder dir;
    const fs::path archive = dir / "a.pbo";
    const auto args = PackC(dir, archive);
    const mode_t before = umask(027);
    const auto run = RunTool(args);
    umask(before);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::status(archive).permissions(), fs::perms(0640));
}

TEST(EditLeftovers, AnAbandonedTemporaryFileIsRemovedByTheNextEdit) {
    TempFolder dir;
    const fs::path archive = dir / "a.pbo";
    WriteArchive(archive);
    // As an edit killed with SIGKILL leaves it: its own name, no writer.
    WriteFile(dir / "a.pbo.0badf00d.tmp", FromString("half an archive"), 0);
    // Held by a writer that is still at work: left alone.
    WriteFile(dir / "a.pbo.1234abcd.tmp", FromString("being written"), 0);
    const int held = open((dir / "a.pbo.1234abcd.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Not a name the tool gives: the user's.
    WriteFile(dir / "a.pbo.notes.tmp", FromString("mine"), 0);
    // A link of the tool's form of name: left as it is, and what it leads to too.
    WriteFile(dir / "victim.txt", FromString("precious"), 0);
    fs::create_symlink("victim.txt", dir / "a.pbo.deadbeef.tmp");

    const auto run = RunTool({"rm", archive.string(), "b.txt"});
    close(held);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("a.pbo.0badf00d.tmp: removed"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"a.pbo", "a.pbo.1234abcd.tmp", "a.pbo.bak",
                                        "a.pbo.deadbeef.tmp", "a.pbo.notes.tmp", "victim.txt"}));
    EXPECT_TRUE(fs::is_symlink(dir / "a.pbo.deadbeef.tmp"));
    EXPECT_EQ(ReadFile(dir / "victim.txt"), FromString("precious"));
}

}  // namespace
}  // namespace pbo::test
