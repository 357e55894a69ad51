// An archive whose name leaves no room for a suffix: its temporary file keeps only
// the start of its name, and a backup that cannot be named is refused before
// anything is written, unless the run is told to keep none.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

// An archive name of `bytes` bytes, ".pbo" included.
std::string NameOfLength(std::size_t bytes, char letter = 'm') {
    return std::string(bytes - 4, letter) + ".pbo";
}

// The name a temporary file of `archiveName` has when its name is too long for
// ".<8 hex>.tmp": the first 225 bytes at most, never ending inside a character,
// "~", a 64-bit FNV-1a hash of the whole name in 16 hex digits, and the suffix.
std::string ShortenedTemporaryName(const std::string& archiveName, const std::string& digits) {
    std::size_t cut = std::min<std::size_t>(archiveName.size(), 225);
    while (cut > 0 && cut < archiveName.size() &&
           (static_cast<unsigned char>(archiveName[cut]) & 0xC0) == 0x80)
        --cut;
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : archiveName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return archiveName.substr(0, cut) + "~" + key + "." + digits + ".tmp";
}

// A folder with src/a.txt and src/b.txt, packed into `archive` (a new archive:
// no backup is asked for).
void MakeArchive(const TempFolder& dir, const fs::path& archive) {
    WriteFile(dir / "src" / "a.txt", FromString("alpha"), 1120737600);
    WriteFile(dir / "src" / "b.txt", FromString("bravo"), 1120737600);
    fs::create_directories(archive.parent_path());
    const auto run = RunTool({"pack", (dir / "src").string(), archive.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

struct Command {
    const char* label;
    std::vector<std::string> (*args)(const TempFolder& dir, const fs::path& archive);
};

const Command kCommands[] = {
    {"pack",
     [](const TempFolder& dir, const fs::path& archive) {
         WriteFile(dir / "src" / "c.txt", FromString("charlie"), 1120737600);
         return std::vector<std::string>{"pack", (dir / "src").string(), archive.string()};
     }},
    {"add",
     [](const TempFolder& dir, const fs::path& archive) {
         WriteFile(dir / "more" / "c.txt", FromString("charlie"), 1120737600);
         return std::vector<std::string>{"add", "--base", (dir / "more").string(), archive.string(),
                                         (dir / "more" / "c.txt").string()};
     }},
    {"rm",
     [](const TempFolder&, const fs::path& archive) {
         return std::vector<std::string>{"rm", archive.string(), "b.txt"};
     }},
};

struct LongNameCase {
    Command command;
    std::size_t nameBytes;
    bool noBackup;
};

void PrintTo(const LongNameCase& c, std::ostream* os) {
    *os << c.command.label << "_" << c.nameBytes << (c.noBackup ? "_no_backup" : "");
}

class LongArchiveName : public ::testing::TestWithParam<LongNameCase> {};

// An archive name of 251 bytes takes ".bak"; one of 255 does not, and keeping
// its backup is refused unless --no-backup says to keep none. Neither fits the
// usual ".<8 hex>.tmp" of the temporary file.
TEST_P(LongArchiveName, IsWrittenOrRefusedWithItsReason) {
    const auto& c = GetParam();
    TempFolder dir;
    const std::string name = NameOfLength(c.nameBytes);
    const fs::path archive = dir / "out" / name;
    MakeArchive(dir, archive);
    const Bytes before = ReadFile(archive);
    // An older backup, where its name fits, is set aside under a temporary name of
    // its own while the archive is installed.
    const fs::path backup = dir / "out" / (name + ".bak");
    const bool backupFits = c.nameBytes + 4 <= 255;
    if (backupFits)
        WriteFile(backup, FromString("older backup"), 0);
    std::vector<std::string> expected = {name};
    if (backupFits)
        expected.push_back(name + ".bak");

    std::vector<std::string> args = c.command.args(dir, archive);
    if (c.noBackup)
        args.insert(args.begin() + 1, "--no-backup");
    const auto run = RunTool(args);

    const bool refused = c.nameBytes + 4 > 255 && !c.noBackup;
    if (refused) {
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(name + ": its backup cannot be kept"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("255 bytes"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--no-backup"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(FilesUnder(dir / "out"), expected);
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(archive), before);
    EXPECT_EQ(FilesUnder(dir / "out"), expected);
    if (backupFits) {
        EXPECT_EQ(ReadFile(backup), c.noBackup ? FromString("older backup") : before);
    }
    const auto list = RunTool({"list", archive.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find("b.txt") != std::string::npos, std::string(c.command.label) != "rm")
        << list.out;
    EXPECT_EQ(list.out.find("c.txt") != std::string::npos, std::string(c.command.label) != "rm")
        << list.out;
}

std::vector<LongNameCase> AllCases() {
    std::vector<LongNameCase> cases;
    for (const Command& command : kCommands)
        for (const std::size_t bytes : {std::size_t{251}, std::size_t{255}})
            for (const bool noBackup : {false, true})
                cases.push_back({command, bytes, noBackup});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, LongArchiveName, ::testing::ValuesIn(AllCases()),
                         [](const auto& param_info) {
                             const LongNameCase& c = param_info.param;
                             return std::string(c.command.label) + "_" +
                                    std::to_string(c.nameBytes) +
                                    (c.noBackup ? "_no_backup" : "_with_backup");
                         });

TEST(LongArchiveName, ANewArchiveOf255BytesNeedsNoBackup) {
    TempFolder dir;
    const fs::path archive = dir / "out" / NameOfLength(255);
    MakeArchive(dir, archive);
    EXPECT_EQ(FilesUnder(dir / "out"), std::vector<std::string>{NameOfLength(255)});
}

TEST(LongArchiveName, ADryRunIsRefusedAsTheRunWouldBe) {
    TempFolder dir;
    const fs::path archive = dir / "out" / NameOfLength(253);
    MakeArchive(dir, archive);
    const auto run = RunTool({"rm", "--dry-run", archive.string(), "b.txt"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("--no-backup"), std::string::npos) << run.err;
}

// Two archives whose names begin with the same 225 bytes and more: a leftover of
// a killed run on one is removed by the next edit of it, never by an edit of the
// other. The names are of two-byte characters, so that the cut at 225 bytes would
// fall inside one.
TEST(LongArchiveName, AKilledRunsLeftoverIsRemovedOnlyForItsArchive) {
    TempFolder dir;
    std::string start;
    for (int i = 0; i < 120; ++i)
        start += "\xC3\xA9";  // é
    const std::string mine = start + "one.pbo";
    const std::string other = start + "two.pbo";
    ASSERT_GT(mine.size() + 13, 255u);
    MakeArchive(dir, dir / "out" / mine);
    MakeArchive(dir, dir / "out" / other);
    const std::string myLeftover = ShortenedTemporaryName(mine, "0badf00d");
    const std::string otherLeftover = ShortenedTemporaryName(other, "0badf00d");
    ASSERT_LE(myLeftover.size(), 255u);
    ASSERT_EQ(myLeftover.substr(0, 224), otherLeftover.substr(0, 224));
    WriteFile(dir / "out" / myLeftover, FromString("half an archive"), 0);
    WriteFile(dir / "out" / otherLeftover, FromString("half of another"), 0);

    const auto run = RunTool({"rm", "--no-backup", (dir / "out" / mine).string(), "b.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(myLeftover + ": removed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(otherLeftover), std::string::npos) << run.err;
    std::vector<std::string> left = {mine, other, otherLeftover};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FilesUnder(dir / "out"), left);
}

// A leftover of the shortened form is the tool's own output: never packed.
TEST(LongArchiveName, ALeftoverInTheFolderPackedIsLeftOut) {
    TempFolder dir;
    const std::string name = NameOfLength(250);
    WriteFile(dir / "src" / "a.txt", FromString("alpha"), 1120737600);
    WriteFile(dir / "src" / ShortenedTemporaryName(name, "1234abcd"), FromString("held"), 0);
    const auto run =
        RunTool({"pack", "--dry-run", (dir / "src").string(), (dir / "src" / name).string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("~"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pbo::test
