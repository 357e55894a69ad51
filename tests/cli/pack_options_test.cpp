// Packing real trees: what is left out and said, what is refused, and the pack
// options (excludes, dry run, backups, auto storing, product block).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Returns the entry names in header order. A parse failure is recorded with EXPECT, not ASSERT, so
// the test carries on with whatever entries were parsed.
std::vector<std::string> EntryNames(const fs::path& archive) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(ReadFile(archive), header), core::HeaderStatus::Ok);
    std::vector<std::string> names;
    for (const auto& e : header.entries)
        names.push_back(e.name);
    return names;
}

// Counts overlapping matches, since each search starts one byte past the last match. Example:
// Count("aaa", "aa") gives 2.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The archive is written inside the folder being packed, beside a file named as the archive plus a
// ".tmp" suffix. Both must be left out on every round.
TEST(PackIntoItself, NeverPacksTheArchiveItsBackupOrTemporaryFiles) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::Text(2000, 1), 0);
    WriteFile(dir / "src" / "self.pbo.1234abcd.tmp", support::corpus::FromString("litter"), 0);
    const std::string archive = (dir / "src" / "self.pbo").string();
    for (int round = 0; round < 3; ++round) {
        const auto run = RunTool({"pack", (dir / "src").string(), archive});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"a.txt"})) << round;
    }
    // Each round packs the same unchanged source, so the backup of the round before is
    // byte-identical to the new archive.
    EXPECT_EQ(ReadFile(archive), ReadFile(dir / "src" / "self.pbo.bak"));
}

// The archive is named through a link to the folder being packed, and through a
// link to a folder inside it: each way reaches the one folder.
TEST(PackIntoItself, NeverPacksItsOwnOutputReachedThroughALink) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::Text(2000, 1), 0);
    WriteFile(dir / "src" / "sub" / "b.txt", support::corpus::FromString("b"), 0);
    fs::create_directory_symlink(dir / "src", dir / "top");
    fs::create_directory_symlink(dir / "src" / "sub", dir / "inner");
    // Each archive path is packed twice, so the second pack meets the first archive and its .bak
    // inside the tree.
    for (const fs::path& archive : {dir / "top" / "self.pbo", dir / "inner" / "self.pbo"}) {
        for (int round = 0; round < 2; ++round) {
            const auto run = RunTool({"pack", (dir / "src").string(), archive.string()});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(EntryNames(archive.string()),
                      (std::vector<std::string>{"a.txt", "sub\\b.txt"}))
                << archive << " " << round;
        }
        // Removed so that the next path starts without an archive or backup left in src.
        fs::remove(archive);
        fs::remove(archive.string() + ".bak");
    }
}

TEST(LeftOut, BrokenLinksAreSkippedWithAWarning) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("a"), 0);
    fs::create_symlink(dir / "nowhere", dir / "src" / "dangling");
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    // A broken link is only a warning: the exit code stays 0 and the archive holds the rest.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("dangling: skipped: broken link"), std::string::npos) << run.err;
    EXPECT_EQ(EntryNames(dir / "o.pbo"), (std::vector<std::string>{"a.txt"}));
}

TEST(LeftOut, IsSaidInOneLineOrOneLineEachWhenVerbose) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("a"), 0);
    fs::create_directories(dir / "src" / "empty1");
    fs::create_directories(dir / "src" / "sub" / "empty2");
    ASSERT_EQ(mkfifo((dir / "src" / "pipe").c_str(), 0644), 0);
    WriteFile(dir / "elsewhere" / "x.txt", support::corpus::FromString("x"), 0);
    fs::create_directory_symlink(dir / "elsewhere", dir / "src" / "linked");

    const auto quiet = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    // Without --verbose, everything left out goes into one summary line on stderr, counted by its
    // newlines.
    EXPECT_EQ(Count(quiet.err, "\n"), 1u) << quiet.err;
    // The summary counts each kind: two empty folders, one linked folder, one FIFO.
    EXPECT_NE(quiet.err.find("left out 2 empty folders, 1 link to a folder, 1 FIFO, socket or "
                             "device"),
              std::string::npos)
        << quiet.err;

    const auto verbose =
        RunTool({"pack", "--verbose", (dir / "src").string(), (dir / "o.pbo").string()});
    // With --verbose each of the four items gets its own "left out:" line.
    EXPECT_EQ(Count(verbose.err, "left out:"), 4u) << verbose.err;
    for (const char* name : {"empty1", "empty2", "pipe", "linked"})
        EXPECT_NE(verbose.err.find(name), std::string::npos) << name;
    EXPECT_EQ(EntryNames(dir / "o.pbo"), (std::vector<std::string>{"a.txt"}));
}

TEST(SourceThatIsAFile, IsNamedAsAFile) {
    TempFolder dir;
    WriteFile(dir / "file.txt", support::corpus::FromString("a"), 0);
    const auto run = RunTool({"pack", (dir / "file.txt").string(), (dir / "o.pbo").string()});
    // Exit 2, and no archive is created when the source is a file.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is a file, not a folder"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "o.pbo"));
}

// An empty word where a name must stand is refused by name, never a crash.
TEST(EmptyNames, AreRefused) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("a"), 0);
    const auto archive = (dir / "o.pbo").string();
    // An empty archive name and an empty source folder must each be refused before anything is
    // written.
    const std::vector<std::vector<std::string>> commands = {{"pack", (dir / "src").string(), ""},
                                                            {"pack", "", archive}};
    for (const auto& args : commands) {
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("name is empty; give one"), std::string::npos) << run.err;
    }
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), archive}).exitCode, 0);
    // An empty unpack folder gets its own message naming which name is empty.
    const auto unpack = RunTool({"unpack", archive, ""});
    EXPECT_EQ(unpack.exitCode, 2) << unpack.err;
    EXPECT_NE(unpack.err.find("name of the folder to unpack into is empty"), std::string::npos)
        << unpack.err;
}

// An empty archive or file operand of any other command is named as empty, never
// taken as a path (the C++ library throws on some of them, reads the current
// folder on others), and the archive the command would change stays as it was.
TEST(EmptyNames, AreRefusedAsArchivesAndFiles) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("a"), 0);
    const auto archive = (dir / "o.pbo").string();
    const auto file = (dir / "src" / "a.txt").string();
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), archive}).exitCode, 0);
    const auto before = ReadFile(dir / "o.pbo");
    // Nine commands with an empty archive or file word in turn. The add and rm commands would
    // change o.pbo if they ran.
    const std::vector<std::vector<std::string>> commands = {
        {"list", ""},      {"info", ""},         {"verify", archive, ""},
        {"unpack", ""},    {"cat", "", "a.txt"}, {"diff", archive, ""},
        {"add", "", file}, {"add", archive, ""}, {"rm", "", "a.txt"}};
    for (const auto& args : commands) {
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("name is empty; give one"), std::string::npos)
            << args[0] << ": " << run.err;
    }
    // None of the refused commands may have touched the archive.
    EXPECT_EQ(ReadFile(dir / "o.pbo"), before);
}

struct BadNameCase {
    const char* label;
    std::string fileName;
    // Words that must appear in pack's error for `fileName`.
    const char* reason;
};

void PrintTo(const BadNameCase& c, std::ostream* os) {
    *os << c.label;
}

class BadName : public ::testing::TestWithParam<BadNameCase> {};

// Refused: an archive with such an entry could never be unpacked whole.
TEST_P(BadName, IsRefusedWithItsReason) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "fine.txt", support::corpus::FromString("a"), 0);
    // The bad name is placed in a subfolder, so the check applies below the top level too.
    WriteFile(dir / "src" / "sub" / c.fileName, support::corpus::FromString("b"), 0);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // The whole pack is refused; no partial archive is left.
    EXPECT_FALSE(fs::exists(dir / "o.pbo"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, BadName,
    ::testing::Values(BadNameCase{"star", "a*b.txt", "the character '*'"},
                      BadNameCase{"question", "why?.txt", "the character '?'"},
                      BadNameCase{"colon", "c:d.txt", "the character ':'"},
                      BadNameCase{"pipe", "a|b", "the character '|'"},
                      BadNameCase{"angle", "<x>", "the character '<'"},
                      BadNameCase{"newline", "two\nlines", "control character"},
                      BadNameCase{"device", "aux.txt", "device name"},
                      BadNameCase{"trailing_dot", "end.", "ends in a dot"},
                      BadNameCase{"backslash", "back\\slash", "folder separator"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The reason reads on from the name it is about, whichever rule refuses it and
// wherever the name came from.
TEST(BadNameReason, ReadsOnFromTheName) {
    TempFolder dir;
    WriteFile(dir / "src" / "aux.txt", support::corpus::FromString("a"), 0);
    const auto pack = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(pack.exitCode, 2);
    EXPECT_NE(pack.err.find("cannot be unpacked as a file (it holds \"aux.txt\", which is a "
                            "device name)"),
              std::string::npos)
        << pack.err;
    WriteFile(dir / "new.txt", support::corpus::FromString("n"), 0);
    const auto add =
        RunTool({"add", "--as", "end.", (dir / "o.pbo").string(), (dir / "new.txt").string()});
    EXPECT_EQ(add.exitCode, 2);
    EXPECT_NE(add.err.find("(it holds \"end.\", which ends in a dot or a space)"),
              std::string::npos)
        << add.err;
}

TEST(CaseClash, IsWarnedAboutAndBothArePacked) {
    TempFolder dir;
    WriteFile(dir / "src" / "Index.html", support::corpus::FromString("upper"), 0);
    WriteFile(dir / "src" / "index.html", support::corpus::FromString("lower"), 0);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A case clash is only a warning: both files are packed, exit code 0.
    EXPECT_NE(run.err.find("Index.html and index.html differ only in letter case"),
              std::string::npos)
        << run.err;
    // Entry order puts "Index.html" before "index.html", as uppercase letters sort before
    // lowercase ones by byte value.
    EXPECT_EQ(EntryNames(dir / "o.pbo"), (std::vector<std::string>{"Index.html", "index.html"}));
}

TEST(CaseClash, IsWarnedAboutBeyondAscii) {
    // Pairs that Windows cannot hold side by side, and one it can.
    const struct {
        const char* a;
        const char* b;
        bool clash;
    } cases[] = {
        {"\xc3\x84.txt", "\xc3\xa4.txt", true},  // Ä ä
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "\xc5\x82\xc3\x93"
         "D\xc5\xb9",
         true},                                   // Łódź łÓDŹ
        {"\xce\xa3.txt", "\xcf\x83.txt", true},   // Σ σ
        {"\xd0\x96.txt", "\xd0\xb6.txt", true},   // Ж ж
        {"\xc3\x84.txt", "\xc3\x85.txt", false},  // Ä Å
    };
    // Each pair gets a fresh folder, so one case's files cannot meet another's.
    for (const auto& c : cases) {
        TempFolder dir;
        WriteFile(dir / "src" / c.a, support::corpus::FromString("a"), 0);
        WriteFile(dir / "src" / c.b, support::corpus::FromString("b"), 0);
        const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The warning must appear exactly for the pairs marked clash. Ä and Å are different
        // letters and must give none.
        EXPECT_EQ(run.err.find("differ only in letter case") != std::string::npos, c.clash)
            << c.a << " " << c.b << ": " << run.err;
        // Whether warned or not, both files are always packed.
        EXPECT_EQ(EntryNames(dir / "o.pbo").size(), 2u);
    }
}

TEST(TimeAfter2038, IsWarnedAboutAndHeldAtTheLimit) {
    TempFolder dir;
    WriteFile(dir / "src" / "future.txt", support::corpus::FromString("a"), 0);
    // 2208988800 seconds after the epoch lies in 2040, past the largest signed 32-bit time,
    // 2038-01-19 03:14:07.
    const std::chrono::sys_seconds year2040{std::chrono::seconds{2208988800}};
    fs::last_write_time(dir / "src" / "future.txt", std::chrono::file_clock::from_sys(year2040));
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("future.txt: its time lies outside"), std::string::npos) << run.err;
    // The warning names the limit the time is held at.
    EXPECT_NE(run.err.find("2038-01-19 03:14:07"), std::string::npos) << run.err;
}

TEST(WriteErrors, NameTheArchiveAndTheSystemsReason) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::Random(50000, 1), 0);
    WriteFile(dir / "notafolder", support::corpus::FromString("x"), 0);
    const auto create =
        RunTool({"pack", (dir / "src").string(), (dir / "notafolder" / "o.pbo").string()});
    EXPECT_EQ(create.exitCode, 2);
    EXPECT_NE(create.err.find("notafolder/o.pbo: cannot create: Not a directory"),
              std::string::npos)
        << create.err;
    // The message names the archive the user gave, never a temporary file.
    EXPECT_EQ(create.err.find(".tmp"), std::string::npos) << create.err;

    RunSetup full;
    full.fileSizeLimit = 20000;  // the archive cannot grow past this: a full disk
    // The limit stops the archive's file from growing, so the failure comes during writing, not at
    // creation.
    const auto write = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}, full);
    EXPECT_EQ(write.exitCode, 2);
    EXPECT_NE(write.err.find("o.pbo: cannot write: File too large"), std::string::npos)
        << write.err;
    EXPECT_EQ(write.err.find(".tmp"), std::string::npos) << write.err;
    // After both failures only the source files remain: no archive, temporary file or backup is
    // left behind.
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"notafolder", "src/a.txt"}));
}

TEST(Excludes, LeaveOutWhatOptionsAndTheIgnoreFileMatch) {
    TempFolder dir;
    for (const char* name : {"a.txt", "a.bak", "sub/b.bak", "sub/keep.txt", ".git/config",
                             "docs/x.md", "docs/deep/y.md", "tmp/t.txt"})
        WriteFile(dir / "src" / name, support::corpus::FromString(name), 0);
    // The ignore file has a comment line, a pattern ending in CRLF, a blank line, and a folder
    // name. All of these must be read as patterns or skipped.
    WriteFile(dir / "src" / ".pboignore",
              support::corpus::FromString("# editor litter\n*.bak\r\n\n.git\n"), 0);
    const auto run = RunTool({"pack", "--exclude", "docs/*.md", "--exclude=tmp",
                              (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "o.pbo"),
              (std::vector<std::string>{"a.txt", "docs\\deep\\y.md", "sub\\keep.txt"}));
}

TEST(Excludes, FolderPatternsTopLevelDoubleStarsAndOddNames) {
    TempFolder dir;
    for (const char* name :
         {"a.txt", "top.bak", "x/deep.bak", "sub/s.txt", "a/.git/config", "keep/sub.txt"})
        WriteFile(dir / "src" / name, support::corpus::FromString(name), 0);
    // A Linux file name may hold a backslash; excluded, it no longer stops the pack.
    WriteFile(dir / "src" / "odd\\name.tmp", support::corpus::FromString("odd"), 0);
    const auto run =
        RunTool({"pack", "--exclude", "**/*.bak", "--exclude", "sub/", "--exclude", ".git/",
                 "--exclude", "*.tmp", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "o.pbo"), (std::vector<std::string>{"a.txt", "keep\\sub.txt"}));
}

TEST(UnpackSelection, AFolderNameSelectsEverythingUnderIt) {
    TempFolder dir;
    for (const char* name :
         {"config.cpp", "scripts/init.sqs", "scripts/ai/think.sqs", "scriptsx/no.sqs"})
        WriteFile(dir / "src" / name, support::corpus::FromString(name), 0);
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}).exitCode, 0);
    // A folder name as pattern selects what lies under scripts/, but not scriptsx, whose name only
    // begins the same way.
    const auto run =
        RunTool({"unpack", (dir / "o.pbo").string(), (dir / "out").string(), "scripts"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilesUnder(dir / "out"),
              (std::vector<std::string>{"scripts/ai/think.sqs", "scripts/init.sqs"}));
}

// As cat finds an entry: letter case is ignored beyond ASCII too.
TEST(UnpackSelection, IgnoresLetterCaseBeyondAscii) {
    TempFolder dir;
    WriteFile(dir / "src" / "über" / "ärger.txt", support::corpus::FromString("a"), 0);
    WriteFile(dir / "src" / "other.txt", support::corpus::FromString("o"), 0);
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}).exitCode, 0);
    for (const char* pattern : {"ÜBER", "Über/ÄRGER.TXT", "*/Ä*"}) {
        // Cleared before each pattern, so each unpack is judged on its own output.
        fs::remove_all(dir / "out");
        const auto run =
            RunTool({"unpack", (dir / "o.pbo").string(), (dir / "out").string(), pattern});
        EXPECT_EQ(run.exitCode, 0) << pattern << ": " << run.err;
        EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"über/ärger.txt"})) << pattern;
    }
    const auto cat = RunTool({"cat", (dir / "o.pbo").string(), "ÜBER/ÄRGER.TXT"});
    // cat finds the entry by the same case-blind match.
    EXPECT_EQ(cat.out, "a");
}

// A file where the folder to unpack into must go, the archive itself above all,
// is named as what it is before anything is read or written.
TEST(UnpackFolder, ThatIsAFileIsRefused) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    const auto archive = (dir / "a.pbo").string();
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), archive}).exitCode, 0);
    const Bytes before = ReadFile(archive);
    // The archive named as its own unpack folder is refused before anything is read, and the exact
    // one-line message is checked.
    const auto itself = RunTool({"unpack", archive, archive});
    EXPECT_EQ(itself.exitCode, 2);
    EXPECT_EQ(itself.err,
              "pbo: " + archive + ": is the archive itself; name a folder to unpack into\n");
    EXPECT_EQ(ReadFile(archive), before);
    WriteFile(dir / "notes.txt", support::corpus::FromString("mine"), 0);
    // A file in the folder's place is refused even with --force, and the file keeps its contents.
    const auto file = RunTool({"unpack", "--force", archive, (dir / "notes.txt").string()});
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_NE(file.err.find("notes.txt: is a file, not a folder"), std::string::npos) << file.err;
    EXPECT_EQ(ReadFile(dir / "notes.txt"), support::corpus::FromString("mine"));
}

TEST(UnpackFolder, DefaultsToTheArchivesNameInTheCurrentFolder) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    fs::create_directories(dir / "mods");
    ASSERT_EQ(
        RunTool({"pack", (dir / "src").string(), (dir / "mods" / "my.mod.pbo").string()}).exitCode,
        0);
    // A copy whose name has no .pbo ending, to check the default folder for such a name.
    fs::copy_file(dir / "mods" / "my.mod.pbo", dir / "mods" / "plain");
    fs::create_directories(dir / "work");
    RunSetup inWork;
    inWork.workingFolder = (dir / "work").string();
    for (const char* archive : {"my.mod.pbo", "plain"}) {
        // No folder is given, so unpack picks one in the working folder: my.mod.pbo gives my.mod,
        // and "plain" gives plain.unpacked.
        const auto run = RunTool({"unpack", (dir / "mods" / archive).string()}, inWork);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_EQ(FilesUnder(dir / "work"),
              (std::vector<std::string>{"my.mod/a.txt", "plain.unpacked/a.txt"}));
}

TEST(StandardStreams, DashIsStandardInputOrOutput) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    WriteFile(dir / "src" / "sub" / "b.txt", support::corpus::Text(3000, 2), 0);
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "file.pbo").string()}).exitCode, 0);

    RunSetup toFile;
    toFile.stdoutPath = (dir / "piped.pbo").string();
    // "-" as the archive name sends the archive to standard output, here a file. It must match a
    // normal pack byte for byte, and no file named "-" may appear.
    EXPECT_EQ(RunTool({"pack", (dir / "src").string(), "-"}, toFile).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "piped.pbo"), ReadFile(dir / "file.pbo"));
    EXPECT_FALSE(fs::exists(dir / "-"));

    RunSetup fromFile;
    fromFile.stdinPath = (dir / "file.pbo").string();
    const auto list = RunTool({"list", "--porcelain", "-"}, fromFile);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Porcelain output's first field, up to the tab, is the first entry's name.
    EXPECT_EQ(list.out.substr(0, list.out.find('\t')), "a.txt");
    EXPECT_EQ(RunTool({"verify", "-"}, fromFile).exitCode, 0);
    const auto unpack = RunTool({"unpack", "-", (dir / "out").string()}, fromFile);
    EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"a.txt", "sub/b.txt"}));

    RunSetup empty;
    empty.stdinPath = "/dev/null";
    // An empty standard input gives exit 1, as an empty file does, and is named "standard input".
    const auto nothing = RunTool({"list", "-"}, empty);
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_NE(nothing.err.find("standard input: not an archive (an empty file)"), std::string::npos)
        << nothing.err;
}

// Nothing to pack is sound, an archive of no entries, but seldom meant: said.
TEST(NothingToPack, IsWarnedAboutAndGivesAnEmptyArchive) {
    TempFolder dir;
    fs::create_directories(dir / "empty");
    WriteFile(dir / "all_excluded" / "a.bak", support::corpus::FromString("abc"), 0);
    WriteFile(dir / "all_excluded" / "sub" / "b.bak", support::corpus::FromString("abc"), 0);
    const struct {
        const char* folder;
        const char* says;
    } cases[] = {{"empty", "no files to pack"}, {"all_excluded", "every file is excluded"}};
    for (const auto& c : cases) {
        // The archive is named after the folder, beside it in the test folder.
        const auto archive = (dir / (std::string(c.folder) + ".pbo")).string();
        const auto run =
            RunTool({"pack", "--exclude", "*.bak", (dir / c.folder).string(), archive});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("warning: ") + (dir / c.folder).string() + ": " +
                               c.says + "; the archive has no entries"),
                  std::string::npos)
            << run.err;
        // Twenty-one zero bytes.
        EXPECT_EQ(ReadFile(archive), Bytes(21, 0));  // the end record alone
        const auto verify = RunTool({"verify", archive});
        EXPECT_EQ(verify.exitCode, 0) << verify.err;
        // An archive with no entries passes verify.
        EXPECT_EQ(verify.out, "0 entries, 0 bytes, 0 damaged\n");
    }
}

// As tar and zstd: an archive is neither awaited from a terminal (it would look
// like a hang) nor poured onto one.
TEST(StandardStreams, ATerminalIsNeitherReadNorWritten) {
    // POSIX asks for grantpt and unlockpt before the pseudo-terminal's other end, named by
    // ptsname, can be opened.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    RunSetup typing;
    typing.stdinPath = ptsname(terminal);
    // Every reading command that takes "-" must refuse a terminal with exit 2 before reading.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "-"},
                                                 {"verify", "-"},
                                                 {"cat", "-", "a.txt"},
                                                 {"unpack", "-", (dir / "out").string()}}) {
        const auto run = RunTool(args, typing);
        EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("standard input: is a terminal"), std::string::npos) << run.err;
    }
    RunSetup screen;
    screen.stdoutPath = ptsname(terminal);
    // pack to "-" must refuse a terminal as standard output.
    const auto pack = RunTool({"pack", (dir / "src").string(), "-"}, screen);
    EXPECT_EQ(pack.exitCode, 2) << pack.err;
    EXPECT_NE(pack.err.find("standard output: is a terminal"), std::string::npos) << pack.err;
    // The terminal is closed only after both checks; the out folder must not have been made by the
    // refused unpack.
    close(terminal);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(DryRun, ListsWhatWouldBePackedAndWritesNothing) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    WriteFile(dir / "src" / "b.bak", support::corpus::FromString("abc"), 0);
    fs::create_symlink(dir / "nowhere", dir / "src" / "dangling");
    const auto run = RunTool({"pack", "--dry-run", "--exclude", "*.bak", (dir / "src").string(),
                              (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The listing gives each file with its size, then a total line naming the archive. The
    // excluded b.bak and the broken link do not appear in it.
    EXPECT_EQ(run.out, "a.txt  3\n1 file, 3 bytes would be packed into " +
                           (dir / "o.pbo").string() + " (nothing written)\n");
    // The broken-link warning still goes to stderr in a dry run.
    EXPECT_NE(run.err.find("broken link"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "o.pbo"));
}

TEST(NoBackup, ReplacesTheArchiveAndLeavesNoBackup) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    WriteFile(dir / "o.pbo", support::corpus::FromString("old archive"), 0);
    const auto run =
        RunTool({"pack", "--no-backup", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(EntryNames(dir / "o.pbo"), (std::vector<std::string>{"a.txt"}));
    // With --no-backup the old archive is replaced and no .bak is kept.
    EXPECT_FALSE(fs::exists(dir / "o.pbo.bak"));
}

TEST(Auto, StoresWhatWouldNotShrinkAndStaysReadable) {
    TempFolder dir;
    const Bytes noise = support::corpus::Random(20000, 3), text = support::corpus::Text(20000, 4);
    WriteFile(dir / "src" / "noise.gz", noise, 7);
    WriteFile(dir / "src" / "text.txt", text, 8);
    WriteFile(dir / "src" / "empty", {}, 9);
    const auto run = RunTool({"pack", "--auto", (dir / "src").string(), (dir / "o.pbo").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    core::Header header;
    const Bytes image = ReadFile(dir / "o.pbo");
    ASSERT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    // Entries come in byte order of their names: empty, noise.gz, text.txt.
    ASSERT_EQ(header.entries.size(), 3u);
    EXPECT_TRUE(header.entries[0].compressed());  // empty: as the default packer writes it
    EXPECT_FALSE(header.entries[1].compressed());
    // Stored, so its data size is the file's full 20000 bytes.
    EXPECT_EQ(header.entries[1].dataSize, 20000);
    EXPECT_TRUE(header.entries[2].compressed());
    // The text entry is compressed below its 20000 bytes.
    EXPECT_LT(header.entries[2].dataSize, 20000);
    // The default still compresses every file, exactly as the in-memory writer does.
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "d.pbo").string()}).exitCode, 0);
    // The times 9, 7 and 8 given to WriteFile above reappear here as entry times, so the two
    // archives match only if pack takes each file's time.
    const std::vector<core::PackItem> items = {
        {"empty", {}, 9}, {"noise.gz", noise, 7}, {"text.txt", text, 8}};
    EXPECT_EQ(ReadFile(dir / "d.pbo"), core::BuildArchive(items, core::PackMethod::Compressed));
    // With --auto the archive is smaller, since the stored entry skips a compressed form that did
    // not shrink.
    EXPECT_LT(image.size(), ReadFile(dir / "d.pbo").size());

    // Stored and compressed entries side by side must still verify and unpack to the original
    // bytes.
    EXPECT_EQ(RunTool({"verify", (dir / "o.pbo").string()}).exitCode, 0);
    ASSERT_EQ(RunTool({"unpack", (dir / "o.pbo").string(), (dir / "out").string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "out" / "noise.gz"), noise);
    EXPECT_EQ(ReadFile(dir / "out" / "text.txt"), text);
}

// A product block filled with `tag`, with the mark at its offset; the tag tells one test block
// from another.
Bytes ProductBlock(char tag) {
    Bytes block(core::kProductBlockSize, static_cast<std::uint8_t>(tag));
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              block.begin() + core::kProductMarkOffset);
    return block;
}

TEST(ProductBlock, IsSetByOptionShownByInfoAndKeptThroughUnpackAndRepack) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    WriteFile(dir / "block.bin", ProductBlock('P'), 0);
    ASSERT_EQ(RunTool({"pack", "--product-block", (dir / "block.bin").string(),
                       (dir / "src").string(), (dir / "o.pbo").string()})
                  .exitCode,
              0);
    const Bytes image = ReadFile(dir / "o.pbo");
    // The image must be longer than the block, so the slices below both hold bytes.
    ASSERT_GT(image.size(), core::kProductBlockSize);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + core::kProductBlockSize), ProductBlock('P'));
    // After the block, the rest of the file must be exactly the archive the writer builds from the
    // same single file.
    EXPECT_EQ(Bytes(image.begin() + core::kProductBlockSize, image.end()),
              core::BuildArchive(
                  std::vector<core::PackItem>{{"a.txt", support::corpus::FromString("abc"), 0}},
                  core::PackMethod::Compressed));

    const auto info = RunTool({"info", (dir / "o.pbo").string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("product block:  46 bytes"), std::string::npos) << info.out;
    // info prints the block's bytes as text, and a run of the fill bytes with the mark is checked.
    EXPECT_NE(info.out.find("PPPPResistancePP"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("entries:        1 (1 compressed, 0 stored)"), std::string::npos)
        << info.out;

    // Unpack keeps it beside the files; a repack of that folder puts it back.
    ASSERT_EQ(RunTool({"unpack", (dir / "o.pbo").string(), (dir / "out").string()}).exitCode, 0);
    // Unpack writes the block as .pbo-product-block beside the files, and the repack puts it back
    // in front, byte-identical.
    EXPECT_EQ(ReadFile(dir / "out" / ".pbo-product-block"), ProductBlock('P'));
    ASSERT_EQ(RunTool({"pack", (dir / "out").string(), (dir / "again.pbo").string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "again.pbo"), image);
}

TEST(ProductBlock, ThatIsNotOneIsRefused) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 0);
    // Forty bytes that do not form a product block, given as the block to pack.
    WriteFile(dir / "short.bin", Bytes(40, 'x'), 0);
    const auto run = RunTool({"pack", "--product-block", (dir / "short.bin").string(),
                              (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not a product block"), std::string::npos) << run.err;
    // The refusal comes before any archive is written.
    EXPECT_FALSE(fs::exists(dir / "o.pbo"));
    // Nor is it taken for a product block anywhere else: it is no archive at all.
    const auto none = RunTool({"info", (dir / "short.bin").string()});
    // info must neither show a product block nor accept the file, and must name it as no archive.
    EXPECT_EQ(none.out.find("product block:"), std::string::npos) << none.out;
    EXPECT_NE(none.err.find("short.bin: not an archive"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace pbo::test
