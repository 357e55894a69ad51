// pbo add and pbo rm where the archive is not yet what it should be: one whose only
// fault is entries of one name is edited so that the user can repair it (rm of the
// name takes all of them, add of a file of the name makes them one); a missing
// archive is made by add as pack makes one; an archive past the entries the codec
// library unpacks is warned about by pack and add alike.

#include <gtest/gtest.h>

#include <sstream>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

constexpr std::int32_t kOld = 1100000000;
constexpr std::int32_t kNew = 1200000000;

// A name stored twice yields two lines, which lets a case expect "a.txt" twice.
std::vector<std::string> EntriesOf(const fs::path& archive) {
    const auto run = RunTool({"list", "--porcelain", archive.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

// "a.txt" twice (the later is the one an unpack leaves), between two others.
fs::path WriteTwiceNamed(const TempFolder& dir) {
    // The two a.txt entries hold different contents ("one", "two"), so a later cat shows which
    // bytes an edit kept.
    const fs::path archive = dir / "a.pbo";
    WriteFile(archive,
              core::BuildArchive(std::vector<core::PackItem>{{"a.txt", FromString("one"), kOld},
                                                             {"b.txt", FromString("b"), kOld},
                                                             {"a.txt", FromString("two"), kOld},
                                                             {"c.txt", FromString("c"), kOld}},
                                 core::PackMethod::Compressed),
              kOld);
    return archive;
}

// whole is false only where the edit leaves both a.txt entries, which verify then rejects with
// exit 1.
struct RepairCase {
    const char* label;
    // The edit of `archive`, given the fixture folder.
    std::vector<std::string> (*args)(const TempFolder& dir, const fs::path& archive);
    std::vector<std::string> entries;  // after the edit
    std::string said;                  // on stderr
    bool whole;                        // verify finds the result sound
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.label;
}

class SameNameRepair : public ::testing::TestWithParam<RepairCase> {};

// The edit must succeed, say `said` somewhere on stderr, leave the listed entries, and keep the
// exact pre-edit bytes in a.pbo.bak; verify then gives 0 or 1 by `whole`.
TEST_P(SameNameRepair, EditsTheArchiveAndSaysWhatBecameOfTheNames) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path archive = WriteTwiceNamed(dir);
    const Bytes before = ReadFile(archive);
    const auto run = RunTool(c.args(dir, archive));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(EntriesOf(archive), c.entries);
    EXPECT_EQ(ReadFile(dir / "a.pbo.bak"), before);
    const auto verify = RunTool({"verify", archive.string()});
    EXPECT_EQ(verify.exitCode, c.whole ? 0 : 1) << verify.out << verify.err;
}

// Both rm forms take the two a.txt entries together. The add leaves a single a.txt, listed before
// b.txt. An rm of c.txt keeps both copies in their places and warns that they remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameNameRepair,
    ::testing::Values(
        RepairCase{"rm_of_the_name_takes_every_entry_of_it",
                   [](const TempFolder&, const fs::path& archive) {
                       return std::vector<std::string>{"rm", archive.string(), "a.txt"};
                   },
                   {"b.txt", "c.txt"},
                   ": removed a.txt (2 entries of that name)\n",
                   true},
        RepairCase{"rm_of_a_pattern_takes_them_too",
                   [](const TempFolder&, const fs::path& archive) {
                       return std::vector<std::string>{"rm", archive.string(), "a.*"};
                   },
                   {"b.txt", "c.txt"},
                   ": removed a.txt (2 entries of that name)\n",
                   true},
        RepairCase{"add_of_a_file_of_the_name_makes_them_one",
                   [](const TempFolder& dir, const fs::path& archive) {
                       // The source file is written inside the args function, so it exists before
                       // RunTool is called.
                       WriteFile(dir / "src" / "a.txt", FromString("fixed"), kNew);
                       return std::vector<std::string>{"add", "--base", (dir / "src").string(),
                                                       archive.string(),
                                                       (dir / "src" / "a.txt").string()};
                   },
                   {"a.txt", "b.txt", "c.txt"},
                   ": replaced a.txt (2 entries of that name), now one\n",
                   true},
        RepairCase{"an_edit_of_another_name_warns_that_they_stay",
                   [](const TempFolder&, const fs::path& archive) {
                       return std::vector<std::string>{"rm", archive.string(), "c.txt"};
                   },
                   {"a.txt", "b.txt", "a.txt"},
                   "still holds 2 entries named a.txt",
                   false}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// After the add, cat must print the added file's "fixed", not either "one" or "two".
TEST(SameNameRepair, TheAddedFileIsWhatTheEntryHolds) {
    TempFolder dir;
    const fs::path archive = WriteTwiceNamed(dir);
    WriteFile(dir / "src" / "a.txt", FromString("fixed"), kNew);
    const auto add = RunTool({"add", "--base", (dir / "src").string(), archive.string(),
                              (dir / "src" / "a.txt").string()});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    const auto cat = RunTool({"cat", archive.string(), "a.txt"});
    EXPECT_EQ(cat.out, "fixed");
}

// What add makes of a missing archive is what pack makes of the same folder,
// product block included.
struct CreateCase {
    const char* label;
    bool sidecar;           // the base folder holds a .pbo-product-block
    // When both are set, the case shows which block pack and add choose, and that they choose
    // alike.
    bool productBlockFile;  // --product-block FILE (pack and add alike)
};

void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.label;
}

class AddCreates : public ::testing::TestWithParam<CreateCase> {};

// kProductBlockSize bytes of `tag` with kProductMark copied in at kProductMarkOffset; the tags 's'
// and 'f' keep the sidecar and the given block apart in the output.
Bytes ProductBlock(char tag) {
    Bytes block(core::kProductBlockSize, static_cast<std::uint8_t>(tag));
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              block.begin() + core::kProductMarkOffset);
    return block;
}

// pack writes packed.pbo and add builds new/added.pbo from the same folder with the same options;
// the two files must be equal byte for byte.
TEST_P(AddCreates, TheArchivePackWouldMake) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path src = dir / "src";
    WriteFile(src / "config.cpp", support::corpus::Text(3000, 1), kOld);
    WriteFile(src / "scripts" / "init.sqf", support::corpus::Text(500, 2), kOld);
    if (c.sidecar)
        WriteFile(src / ".pbo-product-block", ProductBlock('s'), kOld);
    std::vector<std::string> options;
    if (c.productBlockFile) {
        WriteFile(dir / "block.bin", ProductBlock('f'), kOld);
        options = {"--product-block", (dir / "block.bin").string()};
    }
    std::vector<std::string> pack = {"pack", "--quiet"};
    pack.insert(pack.end(), options.begin(), options.end());
    pack.insert(pack.end(), {src.string(), (dir / "packed.pbo").string()});
    ASSERT_EQ(RunTool(pack).exitCode, 0);

    std::vector<std::string> add = {"add", "--quiet", "--base", src.string()};
    add.insert(add.end(), options.begin(), options.end());
    add.insert(add.end(), {(dir / "new" / "added.pbo").string(), src.string()});
    // new/ is empty before the add, so whatever FilesUnder finds there afterwards was left by add,
    // and it must be the archive alone.
    fs::create_directories(dir / "new");
    const auto run = RunTool(add);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("added.pbo: created"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("added.pbo: added config.cpp"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "new" / "added.pbo"), ReadFile(dir / "packed.pbo"));
    EXPECT_EQ(FilesUnder(dir / "new"), (std::vector<std::string>{"added.pbo"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddCreates,
    ::testing::Values(CreateCase{"no_product_block", false, false},
                      CreateCase{"product_block_beside_the_files", true, false},
                      CreateCase{"product_block_given", true, true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Where add makes no archive: a dry run, rm, and nothing to add; and where
// --product-block has no archive to give its block to.
struct NoCreateCase {
    const char* label;
    std::vector<std::string> (*args)(const fs::path& dir);
    int exitCode;
    std::string said;
    bool existing;  // a.pbo exists before
};

void PrintTo(const NoCreateCase& c, std::ostream* os) {
    *os << c.label;
}

class AddCreatesNothing : public ::testing::TestWithParam<NoCreateCase> {};

// The fixture holds src/a.txt, block.bin and an empty src/empty folder; cases marked existing pack
// a.pbo first. The whole tree is listed before the run and must be the same after it.
TEST_P(AddCreatesNothing, WhereNoneIsAskedFor) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    WriteFile(dir / "block.bin", ProductBlock('f'), kOld);
    fs::create_directories(dir / "src" / "empty");
    if (c.existing) {
        ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "a.pbo").string()}).exitCode, 0);
    }
    const auto before = FilesUnder(dir.path());
    // An empty image stands in for no archive; it is read only when existing is set.
    const Bytes image = c.existing ? ReadFile(dir / "a.pbo") : Bytes{};
    const auto run = RunTool(c.args(dir.path()));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // stdout and stderr are searched together, since the dry run reports on stdout and the
    // refusals on stderr.
    EXPECT_NE((run.err + run.out).find(c.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(FilesUnder(dir.path()), before);
    if (c.existing) {
        EXPECT_EQ(ReadFile(dir / "a.pbo"), image);
    }
}

// Only the dry run and the empty folder succeed (exit 0); rm of a missing archive and a second
// product block for an archive that has one end with exit 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddCreatesNothing,
    ::testing::Values(
        NoCreateCase{"dry_run",
                     [](const fs::path& dir) {
                         return std::vector<std::string>{"add",
                                                         "--dry-run",
                                                         "--base",
                                                         (dir / "src").string(),
                                                         (dir / "a.pbo").string(),
                                                         (dir / "src" / "a.txt").string()};
                     },
                     0, "a.pbo: would be created", false},
        NoCreateCase{"rm",
                     [](const fs::path& dir) {
                         return std::vector<std::string>{"rm", (dir / "a.pbo").string(), "a.txt"};
                     },
                     2, "a.pbo", false},
        NoCreateCase{"no_file_to_add",
                     [](const fs::path& dir) {
                         return std::vector<std::string>{"add", "--base", (dir / "src").string(),
                                                         (dir / "a.pbo").string(),
                                                         (dir / "src" / "empty").string()};
                     },
                     0, "no files to add; no archive is created", false},
        NoCreateCase{"product_block_for_an_existing_archive",
                     [](const fs::path& dir) {
                         return std::vector<std::string>{"add",
                                                         "--product-block",
                                                         (dir / "block.bin").string(),
                                                         "--base",
                                                         (dir / "src").string(),
                                                         (dir / "a.pbo").string(),
                                                         (dir / "src" / "a.txt").string()};
                     },
                     2, "has its product block already", true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// An archive of `count` stored one-byte entries.
void WriteArchiveOf(const fs::path& archive, std::size_t count) {
    std::vector<core::PackItem> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({std::to_string(100000 + i), FromString("x"), kOld});
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Stored), kOld);
}

TEST(EntryLimit, AddPastTheLimitWarnsAndWritesTheArchive) {
    // Starting one short of the limit and at the limit, one add gives kMaxUnpackedEntries and
    // kMaxUnpackedEntries + 1 entries. Only the second must warn, and the expected text naming
    // 10000 and 9999 holds only if the limit is 9999.
    for (const std::size_t entries : {core::kMaxUnpackedEntries - 1, core::kMaxUnpackedEntries}) {
        TempFolder dir;
        WriteArchiveOf(dir / "a.pbo", entries);
        WriteFile(dir / "src" / "z.txt", FromString("z"), kNew);
        const auto run = RunTool({"add", "--base", (dir / "src").string(), (dir / "a.pbo").string(),
                                  (dir / "src" / "z.txt").string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const bool past = entries + 1 > core::kMaxUnpackedEntries;
        EXPECT_EQ(run.err.find(
                      "holds 10000 entries, more than the 9999 every copy of the codec library") !=
                      std::string::npos,
                  past)
            << entries << ": " << run.err;
        // The warning does not stop the write: the archive gains the added entry either way.
        EXPECT_EQ(EntriesOf(dir / "a.pbo").size(), entries + 1);
    }
}

TEST(EntryLimit, PackPastTheLimitWarns) {
    TempFolder dir;
    // i runs from 0 to kMaxUnpackedEntries inclusive, one file past the limit; i / 1000 spreads
    // them over subfolders of at most 1000 empty files each.
    for (std::size_t i = 0; i <= core::kMaxUnpackedEntries; ++i)
        WriteFile(dir / "src" / std::to_string(i / 1000) / std::to_string(i), {}, kOld);
    const auto run = RunTool({"pack", "--plain", (dir / "src").string(), (dir / "a.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("a.pbo: holds 10000 entries, more than the 9999"), std::string::npos)
        << run.err;
    // The warning is not a failure: the archive is written whole.
    EXPECT_EQ(RunTool({"verify", (dir / "a.pbo").string()}).exitCode, 0);
}

}  // namespace
}  // namespace pbo::test
