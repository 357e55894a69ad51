// Unpack never loses an entry without a word and never stops part-way: entries
// that would be one file, and files where folders must go, are named before
// anything is written; --force lets the later entry or the folder win.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// A pair of stored names that unpack onto one file, with that file's name.
struct SameNameCase {
    const char* label;
    std::string first, second;  // as stored
    std::string file;           // the one file both become
};

void PrintTo(const SameNameCase& c, std::ostream* os) {
    *os << c.label;
}

class SameName : public ::testing::TestWithParam<SameNameCase> {};

// Verify exits 1 and counts one duplicate; a plain unpack exits 1, keeps the earlier entry's bytes
// and names the file it skipped; --force exits 0 and leaves the later entry's bytes.
TEST_P(SameName, IsReportedAndForceLetsTheLaterWin) {
    const auto& c = GetParam();
    TempFolder dir;
    // The two entries differ in content, so the bytes on disk show which one won.
    const Bytes one = support::corpus::FromString("one"), two = support::corpus::FromString("two");
    const std::vector<core::PackItem> items = {
        {c.first, one, 1}, {"other.txt", one, 1}, {c.second, two, 2}};
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Compressed), 0);

    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.err.find("has the same name as entry 1"), std::string::npos) << verify.err;
    EXPECT_NE(verify.out.find("1 duplicate name"), std::string::npos) << verify.out;

    const auto unpack = RunTool({"unpack", archive, (dir / "out").string()});
    EXPECT_EQ(unpack.exitCode, 1) << unpack.err;
    EXPECT_NE(unpack.err.find("skipped entry " + c.file), std::string::npos) << unpack.err;
    EXPECT_EQ(ReadFile(dir / "out" / c.file), one);

    const auto forced = RunTool({"unpack", "--force", archive, (dir / "forced").string()});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.err.find("the later replaces the earlier"), std::string::npos) << forced.err;
    EXPECT_EQ(ReadFile(dir / "forced" / c.file), two);
}

// In cut_to_255_bytes the stored names are 261 and 262 bytes long; each cut to 255 bytes leaves
// the same 255 'n's, so both become one file.
INSTANTIATE_TEST_SUITE_P(
    Names, SameName,
    ::testing::Values(SameNameCase{"exact", "config.cpp", "config.cpp", "config.cpp"},
                      SameNameCase{"cut_to_255_bytes", std::string(255, 'n') + "-first",
                                   std::string(255, 'n') + "-second", std::string(255, 'n')}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Names of 300 and 256 'a's are both cut to 255 'a's; verify must say the names were cut, and
// fail.
TEST(SameName, CutNamesAreSaidToBeCut) {
    TempFolder dir;
    const Bytes one = support::corpus::FromString("one");
    const std::vector<core::PackItem> items = {{std::string(300, 'a'), one, 1},
                                               {std::string(256, 'a'), one, 1}};
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Stored), 0);
    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find("cut to the 255 bytes"), std::string::npos) << verify.err;
}

// a.txt, scripts\init.sqf and scripts\sub\x.sqf.
Bytes ScriptsArchive() {
    // Static, so the contents are built once for every test that calls this.
    static const Bytes a = support::corpus::FromString("a"), s = support::corpus::FromString("s");
    const std::vector<core::PackItem> items = {
        {"a.txt", a, 1}, {"scripts\\init.sqf", s, 1}, {"scripts\\sub\\x.sqf", s, 1}};
    return core::BuildArchive(items, core::PackMethod::Compressed);
}

// link puts a symbolic link to a file outside the output folder where the regular file would be.
struct BlockerCase {
    const char* label;
    const char* blocker;  // relative path of the file in the way
    bool link;
};

void PrintTo(const BlockerCase& c, std::ostream* os) {
    *os << c.label;
}

class FileWhereAFolderMustGo : public ::testing::TestWithParam<BlockerCase> {};

TEST_P(FileWhereAFolderMustGo, IsNamedBeforeAnythingIsWritten) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, ScriptsArchive(), 0);
    const fs::path out = dir / "out";
    // Only the blocker's parents are made, so for nested_file out/scripts is a real folder and
    // just sub stands in the way.
    fs::create_directories((out / c.blocker).parent_path());
    if (c.link) {
        WriteFile(dir / "elsewhere", support::corpus::FromString("target"), 0);
        fs::create_symlink(dir / "elsewhere", out / c.blocker);
    } else {
        WriteFile(out / c.blocker, support::corpus::FromString("in the way"), 0);
    }
    // Taken before the run and compared after it, to show that nothing was written or removed.
    const auto before = FilesUnder(out);

    const auto run = RunTool({"unpack", archive, out.string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // The message uses the archive's backslashes, so "scripts/sub" is looked for as "scripts\sub
    // is a file".
    std::string named = std::string(c.blocker) + " is " + (c.link ? "a link" : "a file");
    std::replace(named.begin(), named.end(), '/', '\\');
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(out), before);

    // --force replaces a file by the folder; a link is never replaced or followed.
    const auto forced = RunTool({"unpack", "--force", archive, out.string()});
    // With a link, --force still exits 2, the tree is unchanged and the link's target keeps its
    // bytes.
    if (c.link) {
        EXPECT_EQ(forced.exitCode, 2) << forced.err;
        EXPECT_EQ(FilesUnder(out), before);
        EXPECT_EQ(ReadFile(dir / "elsewhere"), support::corpus::FromString("target"));
        return;
    }
    // With a file, --force removes the blocker and the tree holds just the three entries.
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(FilesUnder(out),
              (std::vector<std::string>{"a.txt", "scripts/init.sqf", "scripts/sub/x.sqf"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWhereAFolderMustGo,
                         ::testing::Values(BlockerCase{"file", "scripts", false},
                                           BlockerCase{"nested_file", "scripts/sub", false},
                                           BlockerCase{"link", "scripts", true}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// A folder where an entry's file must go holds files of its own: named before
// anything is written and never replaced, --force or not; --keep skips the entry.
TEST(FolderWhereAFileMustGo, IsNamedAndNeverReplaced) {
    TempFolder dir;
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, ScriptsArchive(), 0);
    const fs::path out = dir / "out";
    // out/a.txt is a folder holding mine.txt, where the entry a.txt must become a file.
    WriteFile(out / "a.txt" / "mine.txt", support::corpus::FromString("mine"), 0);
    const auto before = FilesUnder(out);
    // Each pass gives one option, and neither --force nor two jobs may replace the folder or write
    // anything.
    for (const char* option : {"--force", "--jobs"}) {
        std::vector<std::string> args = {"unpack", option, archive, out.string()};
        // --jobs takes a value, so "2" goes after it: unpack --jobs 2 archive out.
        if (option == std::string("--jobs"))
            args.insert(args.begin() + 2, "2");
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << option << ": " << run.err;
        EXPECT_NE(run.err.find("a.txt is a folder where the file a.txt must go"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_EQ(FilesUnder(out), before) << option;
    }
    // --keep skips a.txt, leaving mine.txt in place, and writes the two scripts.
    const auto kept = RunTool({"unpack", "--keep", archive, out.string()});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"a.txt/mine.txt", "scripts/init.sqf",
                                                         "scripts/sub/x.sqf"}));
}

// An archive that holds a file and entries under a folder of the same name (as
// this system compares names): no unpack can write both.
struct FileAndFolderCase {
    // A file and entries under a folder of its name, each stored with its own name as contents, in
    // an order the cases vary.
    const char* label;
    std::vector<std::string> names;   // in archive order, beside "b.txt" at the end
    bool clash;                       // on this system
    std::vector<std::string> forced;  // what --force writes: the later wins
};

void PrintTo(const FileAndFolderCase& c, std::ostream* os) {
    *os << c.label;
}

class FileAndFolderOfOneName : public ::testing::TestWithParam<FileAndFolderCase> {};

TEST_P(FileAndFolderOfOneName, IsNamedAndNothingIsWritten) {
    const auto& c = GetParam();
    TempFolder dir;
    std::vector<core::PackItem> items;
    for (const auto& name : c.names)
        items.push_back({name, support::corpus::FromString(name), 1});
    // b.txt never clashes, so under --force it is always written.
    items.push_back({"b.txt", support::corpus::FromString("b"), 1});
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Compressed), 0);

    const auto unpack = RunTool({"unpack", archive, (dir / "out").string()});
    const auto verify = RunTool({"verify", archive});
    // Without a clash both unpack and verify succeed, and nothing more is checked.
    if (!c.clash) {
        EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
        EXPECT_EQ(verify.exitCode, 0) << verify.err;
        return;
    }
    EXPECT_EQ(unpack.exitCode, 2) << unpack.err;
    EXPECT_NE(unpack.err.find(") is a file where "), std::string::npos) << unpack.err;
    EXPECT_NE(unpack.err.find("nothing written"), std::string::npos) << unpack.err;
    // The output folder may not exist at all; if it does, it holds no files.
    EXPECT_TRUE(!fs::exists(dir / "out") || FilesUnder(dir / "out").empty());

    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.err.find("is a file of that name"), std::string::npos) << verify.err;
    EXPECT_NE(verify.out.find("1 entry under a file's name"), std::string::npos) << verify.out;

    const auto forced = RunTool({"unpack", "--force", archive, (dir / "forced").string()});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.err.find("the later wins"), std::string::npos) << forced.err;
    // The later entry wins: in file_first the folder scripts/a.sqf, in folder_first the file
    // scripts.
    EXPECT_EQ(FilesUnder(dir / "forced"), c.forced);
}

// In letter_case_only the forced listing is sorted by bytes, so "Scripts" comes before "b.txt" and
// "b.txt" before "scripts/a.sqf".
INSTANTIATE_TEST_SUITE_P(
    Orders, FileAndFolderOfOneName,
    ::testing::Values(
        FileAndFolderCase{
            "file_first", {"scripts", "scripts\\a.sqf"}, true, {"b.txt", "scripts/a.sqf"}},
        FileAndFolderCase{
            "folder_first", {"scripts\\a.sqf", "scripts"}, true, {"b.txt", "scripts"}},
        FileAndFolderCase{"nested",
                          {"data\\scripts", "data\\scripts\\sub\\a.sqf"},
                          true,
                          {"b.txt", "data/scripts/sub/a.sqf"}},
        // Linux tells the two names apart; the Windows build's script checks the clash.
        FileAndFolderCase{"letter_case_only",
                          {"Scripts", "scripts\\a.sqf"},
                          false,
                          {"Scripts", "b.txt", "scripts/a.sqf"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The archive being read is never written over, whatever name reaches it and
// whatever option is given: an entry of its name in the folder it stands in, or an
// entry under a folder of its name.
struct OwnInputCase {
    // A test case of a name that unpacks onto the archive itself, and the path by which the
    // archive is handed to the tool.
    const char* label;
    std::string entry;                                     // stands where the archive is
    std::function<fs::path(const fs::path& archive)> via;  // the name the archive is given as
};

void PrintTo(const OwnInputCase& c, std::ostream* os) {
    *os << c.label;
}

class OwnInput : public ::testing::TestWithParam<OwnInputCase> {};

// The archive at mod/x.pbo is unpacked into mod itself, so the entry lands on the archive or under
// a folder of its name.
TEST_P(OwnInput, IsNeverWrittenOver) {
    const auto& c = GetParam();
    TempFolder dir;
    const Bytes inner = support::corpus::FromString("not the archive");
    const std::vector<core::PackItem> items = {{"a.txt", inner, 1}, {c.entry, inner, 2}};
    const fs::path archive = dir / "mod" / "x.pbo";
    const Bytes image = core::BuildArchive(items, core::PackMethod::Compressed);
    WriteFile(archive, image, 0);
    // via may create a link beside mod and hand that over, so the name given need not be the
    // archive's own.
    const fs::path given = c.via(archive);

    // --force exits 2 with the archive's bytes unchanged, and a.txt is not written either, so the
    // refusal comes before any writing.
    const auto forced = RunTool({"unpack", "--force", given.string(), (dir / "mod").string()});
    EXPECT_EQ(forced.exitCode, 2) << forced.err;
    EXPECT_NE(forced.err.find("is the archive being unpacked"), std::string::npos) << forced.err;
    EXPECT_EQ(ReadFile(archive), image);
    EXPECT_FALSE(fs::exists(dir / "mod" / "a.txt"));

    // --keep skips the clashing entry, writes a.txt and exits 0, still leaving the archive as it
    // was.
    const auto kept = RunTool({"unpack", "--keep", given.string(), (dir / "mod").string()});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(ReadFile(archive), image);
    EXPECT_EQ(ReadFile(dir / "mod" / "a.txt"), inner);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnInput,
    ::testing::Values(OwnInputCase{"entry_of_its_name", "x.pbo",
                                   [](const fs::path& a) { return a; }},
                      OwnInputCase{"entry_under_a_folder_of_its_name", "x.pbo\\inner.txt",
                                   [](const fs::path& a) { return a; }},
                      OwnInputCase{"through_a_link", "x.pbo",
                                   [](const fs::path& a) {
                                       // The link lies outside mod, so its name differs from the
                                       // archive's even though it opens the same file.
                                       const fs::path link =
                                           a.parent_path().parent_path() / "link.pbo";
                                       fs::create_symlink(a, link);
                                       return link;
                                   }},
                      OwnInputCase{"through_a_hard_link", "x.pbo",
                                   [](const fs::path& a) {
                                       const fs::path link =
                                           a.parent_path().parent_path() / "hard.pbo";
                                       // A hard link is the same file under another name, with no
                                       // link to follow back to x.pbo.
                                       fs::create_hard_link(a, link);
                                       return link;
                                   }},
                      OwnInputCase{"through_dot_dot", "x.pbo",
                                   [](const fs::path& a) {
                                       // sub must exist, or sub/.. cannot be resolved on a POSIX
                                       // system.
                                       fs::create_directories(a.parent_path() / "sub");
                                       return a.parent_path() / "sub" / ".." / "x.pbo";
                                   }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace pbo::test
