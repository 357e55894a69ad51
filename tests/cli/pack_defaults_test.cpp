// The names the tool picks when the user gives none: pbo pack DIR writes DIR.pbo
// beside DIR (never inside it, refused where no name follows), and words that are
// only existing items (what dropping them on pbo.exe gives) pack each folder and
// unpack each archive beside itself, by the usual rules.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

std::vector<std::string> EntryNames(const fs::path& archive) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(ReadFile(archive), header), core::HeaderStatus::Ok) << archive;
    std::vector<std::string> names;
    for (const auto& e : header.entries)
        names.push_back(e.name);
    return names;
}

RunSetup In(const fs::path& folder) {
    RunSetup setup;
    setup.workingFolder = folder.string();
    return setup;
}

// The mod mods/mymod, with a folder sub below it.
void WriteMod(const fs::path& dir) {
    WriteFile(dir / "mods" / "mymod" / "config.cpp", FromString("class A {};"), 1000000000);
    WriteFile(dir / "mods" / "mymod" / "sub" / "b.sqf", FromString("hint 1;"), 1000000000);
}

const std::vector<std::string> kModEntries = {"config.cpp", "sub\\b.sqf"};

TEST(PackDefaultArchive, IsTheFolderNameWithPboBesideIt) {
    const struct {
        const char* label;
        const char* workingFolder;  // under the test's folder
        std::string operand;        // "@" stands for the test's folder
    } cases[] = {
        {"a plain name", "mods", "mymod"},
        {"a trailing slash", "mods", "mymod/"},
        {"two trailing slashes", "mods", "mymod//"},
        {"a trailing dot", "mods", "mymod/."},
        {"a path", "", "mods/mymod"},
        {"the current folder", "mods/mymod", "."},
        {"the current folder with a slash", "mods/mymod", "./"},
        {"the folder above", "mods/mymod/sub", ".."},
        {"a full path with a slash", "mods/mymod/sub", "@/mods/mymod/"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteMod(dir.path());
        std::string operand = c.operand;
        if (operand[0] == '@')
            operand = dir.path().string() + operand.substr(1);
        const auto run = RunTool({"pack", "--quiet", operand}, In(dir / c.workingFolder));
        ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
        const fs::path archive = dir / "mods" / "mymod.pbo";
        ASSERT_TRUE(fs::is_regular_file(archive)) << c.label << ": " << run.err;
        EXPECT_EQ(EntryNames(archive), kModEntries) << c.label;
        // Nothing was written into the folder packed.
        EXPECT_EQ(FilesUnder(dir / "mods"),
                  (std::vector<std::string>{"mymod.pbo", "mymod/config.cpp", "mymod/sub/b.sqf"}))
            << c.label;
        EXPECT_NE(run.err.find("mymod.pbo: packed from " + operand), std::string::npos)
            << c.label << ": " << run.err;
    }
}

// The folder is named as the user named it: a link packs into the link's name.
TEST(PackDefaultArchive, OfALinkIsBesideTheLink) {
    TempFolder dir;
    WriteMod(dir.path());
    fs::create_directory_symlink(dir / "mods" / "mymod", dir / "current");
    const auto run = RunTool({"pack", "--quiet", "current"}, In(dir.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "current.pbo"), kModEntries);
    EXPECT_FALSE(fs::exists(dir / "mods" / "mymod.pbo"));
}

TEST(PackDefaultArchive, KeepsAnArchiveThereAsBackup) {
    TempFolder dir;
    WriteMod(dir.path());
    WriteFile(dir / "mods" / "mymod.pbo", FromString("the earlier archive"), 0);
    const auto run = RunTool({"pack", "--quiet", "mods/mymod"}, In(dir.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "mods" / "mymod.pbo"), kModEntries);
    EXPECT_EQ(ReadFile(dir / "mods" / "mymod.pbo.bak"), FromString("the earlier archive"));
}

TEST(PackDefaultArchive, IsRefusedWhereNoneFollows) {
    TempFolder dir;
    WriteMod(dir.path());
    fs::create_directory(dir / "mods" / "mymod.pbo.d");
    fs::create_directory(dir / "taken");
    fs::create_directory(dir / "taken.pbo");
    const struct {
        const char* label;
        std::string workingFolder;
        std::string operand;
        std::string message;
    } cases[] = {
        {"the root", dir.path().string(), "/", "/: is the root of a drive or of the file system"},
        {"the current folder at the root", "/", ".",
         ".: is the root of a drive or of the file system"},
        {"a missing folder", dir.path().string(), "nosuch", "nosuch: no such folder"},
        {"a missing folder's dot", dir.path().string(), "nosuch/.", "nosuch/.: no such folder"},
        {"a file", dir.path().string(), "mods/mymod/config.cpp", "is a file, not a folder"},
        {"a folder in the archive's place", dir.path().string(), "taken",
         "taken.pbo: is a folder, not an archive"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool({"pack", "--quiet", c.operand}, In(c.workingFolder));
        EXPECT_EQ(run.exitCode, 2) << c.label << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "nosuch.pbo"));
    EXPECT_FALSE(fs::exists(dir / "mods" / "mymod" / "config.cpp.pbo"));
    EXPECT_TRUE(fs::is_empty(dir / "taken.pbo"));
}

TEST(PackDefaultArchive, DryRunNamesItAndWritesNothing) {
    TempFolder dir;
    WriteMod(dir.path());
    const auto run = RunTool({"pack", "--dry-run", "mods/mymod/"}, In(dir.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("would be packed into mods/mymod.pbo"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "mods" / "mymod.pbo"));
}

// Explorer hands over full paths, from a current folder of its choosing.
TEST(DroppedItems, FoldersArePackedAndArchivesUnpackedBesideThemselves) {
    TempFolder dir;
    WriteMod(dir.path());
    WriteFile(dir / "other" / "x.txt", FromString("x"), 1000000000);
    ASSERT_EQ(RunTool({"pack", "--quiet", (dir / "other").string(),
                       (dir / "mods" / "Weapons.PBO").string()})
                  .exitCode,
              0);
    fs::create_directory(dir / "elsewhere");
    const auto run =
        RunTool({(dir / "mods" / "mymod").string() + "/", (dir / "mods" / "Weapons.PBO").string()},
                In(dir / "elsewhere"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "mods" / "mymod.pbo"), kModEntries);
    EXPECT_EQ(FilesUnder(dir / "mods" / "Weapons"), (std::vector<std::string>{"x.txt"}));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_NE(run.err.find("mymod.pbo: packed from "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Weapons: unpacked from "), std::string::npos) << run.err;
}

// Dropping an archive again does not write over what the first drop unpacked (and
// the user has since changed); the other items are still done, and the exit code
// is the worst of them.
TEST(DroppedItems, FollowTheUsualRulesItemByItem) {
    TempFolder dir;
    WriteMod(dir.path());
    WriteFile(dir / "notes.txt", FromString("notes"), 0);
    ASSERT_EQ(RunTool({"pack", "--quiet", (dir / "mods" / "mymod").string()}).exitCode, 0);
    fs::rename(dir / "mods" / "mymod", dir / "source");
    ASSERT_EQ(RunTool({(dir / "mods" / "mymod.pbo").string()}).exitCode, 0);
    WriteFile(dir / "mods" / "mymod" / "config.cpp", FromString("my change"), 0);
    const auto run = RunTool({(dir / "notes.txt").string(), (dir / "mods" / "mymod.pbo").string(),
                              (dir / "source" / "sub").string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("notes.txt: is neither a folder to pack nor a .pbo archive"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("config.cpp exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "mods" / "mymod" / "config.cpp"), FromString("my change"));
    EXPECT_EQ(EntryNames(dir / "source" / "sub.pbo"), (std::vector<std::string>{"b.sqf"}));
    EXPECT_FALSE(fs::exists(dir / "notes"));
}

// A word that names nothing, or an option among the words, is the command line's
// as before: no item is packed or unpacked.
TEST(DroppedItems, AreOnlyWordsThatAllNameItems) {
    TempFolder dir;
    WriteMod(dir.path());
    const auto missing = RunTool({(dir / "mods" / "mymod").string(), "nosuch"}, In(dir.path()));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("unknown command"), std::string::npos) << missing.err;
    const auto option = RunTool({"mods/mymod", "--quiet"}, In(dir.path()));
    EXPECT_EQ(option.exitCode, 2);
    EXPECT_NE(option.err.find("unknown command"), std::string::npos) << option.err;
    EXPECT_FALSE(fs::exists(dir / "mods" / "mymod.pbo"));
}

}  // namespace
}  // namespace pbo::test
