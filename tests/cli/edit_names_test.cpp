// What pbo rm and pbo add take and say: a name without wildcards is the one entry
// (or the folder from the top) it names, as cat takes it, never an entry of that
// name deeper down; patterns match at any depth. Each entry removed, added or
// replaced is named; --dry-run names them and writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

const std::vector<std::string> kNames = {"config.cpp",
                                         "textures\\\xc3\xbc"
                                         "ber.paa",
                                         "vehicles\\car\\config.cpp", "weapons\\config.cpp",
                                         "weapons\\gun.sqf"};

fs::path WriteArchive(const TempFolder& dir) {
    // The two loops keep every Bytes in place before any item refers to it; each entry's contents
    // spell its own name, so no two entries hold the same bytes.
    std::vector<Bytes> contents;  // held while the items' spans point into them
    for (const auto& name : kNames)
        contents.push_back(FromString("contents of " + name));
    std::vector<core::PackItem> items;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        items.push_back({kNames[i], contents[i], 1100000000});
    const fs::path archive = dir / "a.pbo";
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Compressed), 0);
    return archive;
}

// Each porcelain line is cut at its first tab to leave the entry name; a line with no tab is kept
// whole, since find gives npos and substr(0, npos) takes the rest. Names come back in the order
// list prints them, duplicates included. A failing list is reported but its output is still
// parsed.
std::vector<std::string> EntriesOf(const fs::path& archive) {
    const auto run = RunTool({"list", "--porcelain", archive.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

// One rm call and what it must take: operands follow the archive path as the user types them
// (slashes or backslashes, any letter case), while removed holds the stored names with
// backslashes.
struct RemoveCase {
    const char* label;
    std::vector<std::string> operands;
    std::vector<std::string> removed;  // in archive order
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << c.label;
}

class RemoveNames : public ::testing::TestWithParam<RemoveCase> {};

// Each case runs twice on the same archive: first as a dry run, which must name the same entries
// yet leave the archive byte for byte as it was, then for real.
TEST_P(RemoveNames, RemoveWhatTheyNameAndSaySo) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    const Bytes image = ReadFile(archive);
    std::vector<std::string> args = {"rm", archive.string()};
    args.insert(args.end(), c.operands.begin(), c.operands.end());

    std::vector<std::string> dryRun = args;
    // Inserting at position 1 puts the option straight after "rm", giving rm --dry-run ARCHIVE
    // OPERANDS.
    dryRun.insert(dryRun.begin() + 1, "--dry-run");
    const auto planned = RunTool(dryRun);
    EXPECT_EQ(planned.exitCode, 0) << planned.err;
    std::string listed;
    for (const auto& name : c.removed)
        listed += name + "\n";
    // Only the head of stdout is compared: the names come first, one per line, and the closing
    // summary is checked only for "(nothing written)".
    EXPECT_EQ(planned.out.substr(0, listed.size()), listed) << planned.out;
    EXPECT_NE(planned.out.find("(nothing written)"), std::string::npos) << planned.out;
    EXPECT_EQ(ReadFile(archive), image);
    // A real edit leaves a.pbo.bak, so its absence shows the dry run wrote nothing beside the
    // archive either.
    EXPECT_FALSE(fs::exists(dir / "a.pbo.bak"));

    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string said;
    for (const auto& name : c.removed)
        said += "pbo: " + archive.string() + ": removed " + name + "\n";
    // stderr is compared whole: one "removed" line per entry in archive order and nothing else, no
    // warning included.
    EXPECT_EQ(run.err, said);
    // The expected survivors are kNames minus the removed, in their first order; list must show
    // exactly these.
    std::vector<std::string> left;
    for (const auto& name : kNames)
        if (std::find(c.removed.begin(), c.removed.end(), name) == c.removed.end())
            left.push_back(name);
    EXPECT_EQ(EntriesOf(archive), left);
}

// Operands use "/" while stored names use "\\". "weapons/config.cpp" takes only
// weapons\\config.cpp, leaving the root and vehicles copies; "Weapons" is a folder from the top
// and takes both entries under it; "*.cpp" reaches config.cpp at all three depths. kNames[1] is
// the one entry with bytes beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    Operands, RemoveNames,
    ::testing::Values(
        RemoveCase{"a_root_name_is_that_entry_only", {"config.cpp"}, {"config.cpp"}},
        RemoveCase{"a_path_is_that_entry_only", {"weapons/config.cpp"}, {"weapons\\config.cpp"}},
        RemoveCase{"letter_case_as_cat_takes_it", {"CONFIG.CPP"}, {"config.cpp"}},
        RemoveCase{
            "a_folder_from_the_top", {"Weapons"}, {"weapons\\config.cpp", "weapons\\gun.sqf"}},
        RemoveCase{"a_leading_separator_says_nothing_more", {"/config.cpp"}, {"config.cpp"}},
        // Letter case beyond ASCII, and "?" one character however many bytes.
        RemoveCase{"a_pattern_folds_letters_beyond_ascii",
                   {"TEXTURES/\xc3\x9c"
                    "BER.*"},
                   {kNames[1]}},
        RemoveCase{"a_question_mark_is_one_character", {"textures/?ber.paa"}, {kNames[1]}},
        RemoveCase{"a_pattern_at_any_depth",
                   {"*.cpp"},
                   {"config.cpp", "vehicles\\car\\config.cpp", "weapons\\config.cpp"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The only gun.sqf is weapons\\gun.sqf; a plain name is matched from the top, so nothing matches.
// That gives exit 2, and the archive stays unchanged.
TEST(RemoveNames, ANameFoundOnlyDeeperDownRemovesNothing) {
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    const Bytes image = ReadFile(archive);
    const auto run = RunTool({"rm", archive.string(), "gun.sqf"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no entry matches gun.sqf; nothing removed"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(archive), image);
}

// "*" matches all five entries; this still succeeds (exit 0) but warns, and list of the result
// must itself succeed with no lines.
TEST(RemoveNames, RemovingEveryEntryIsWarnedAbout) {
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    const auto run = RunTool({"rm", archive.string(), "*"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: " + archive.string() +
                           ": every entry is removed; the archive has no entries"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(EntriesOf(archive), std::vector<std::string>{});
}

// list, cat and rm take a name or pattern by one rule; where several entries
// differ only in letter case from a name none spells exactly, list shows them
// all, while cat and rm, which must pick, ask for the exact name.
TEST(OneSelectionRule, ListCatAndRmTakeANameAlike) {
    TempFolder dir;
    // Config.cpp and config.cpp differ only in letter case, so an operand that spells neither
    // exactly is ambiguous for cat and rm; the last name has bytes beyond ASCII for folding.
    const std::vector<std::string> names = {"Config.cpp", "config.cpp", "weapons\\gun.sqf",
                                            "weapons\\\xc3\xbc"
                                            "ber.sqf"};
    std::vector<Bytes> contents;
    for (const auto& name : names)
        contents.push_back(FromString("<" + name + ">"));
    std::vector<core::PackItem> items;
    for (std::size_t i = 0; i < names.size(); ++i)
        items.push_back({names[i], contents[i], 1100000000});
    const fs::path archive = dir / "a.pbo";
    WriteFile(archive, core::BuildArchive(items, core::PackMethod::Compressed), 0);
    // listed is empty when nothing matches. cat starts with '<' when cat should write that entry's
    // contents, and is otherwise a piece of its message on stderr.
    const struct {
        const char* operand;
        const char* listed;  // by list and by rm --dry-run ("" : none)
        const char* cat;     // what cat writes, or a part of its message
        bool rmRefused;      // rm refuses the name as ambiguous
    } cases[] = {
        {"config.cpp", "config.cpp\n", "<config.cpp>", false},
        {"Config.cpp", "Config.cpp\n", "<Config.cpp>", false},
        {"CONFIG.CPP", "Config.cpp\nconfig.cpp\n",
         "several entries match CONFIG.CPP in all but letter case (Config.cpp, config.cpp); "
         "give the exact name",
         true},
        {"/Weapons/",
         "weapons\\gun.sqf\nweapons\\\xc3\xbc"
         "ber.sqf\n",
         "Weapons/ is a folder of 2 entries; give one entry's name", false},
        {"WEAPONS\\\xc3\x9c"
         "BER.SQF",
         "weapons\\\xc3\xbc"
         "ber.sqf\n",
         "<weapons\\\xc3\xbc"
         "ber.sqf>",
         false},
        {"*\xc3\x9c"
         "*",
         "weapons\\\xc3\xbc"
         "ber.sqf\n",
         "<weapons\\\xc3\xbc"
         "ber.sqf>",
         false},
        {"weapons/*.sqf",
         "weapons\\gun.sqf\nweapons\\\xc3\xbc"
         "ber.sqf\n",
         "weapons/*.sqf matches 2 entries; give one entry's name", false},
        {"gun.sqf", "", "no entry gun.sqf", false},
    };
    // Every operand goes through list, cat and rm --dry-run on the same archive, so all three are
    // held to one rule of selection.
    for (const auto& c : cases) {
        const auto list = RunTool({"list", "--porcelain", archive.string(), c.operand});
        std::string listed;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            listed += line.substr(0, line.find('\t')) + "\n";
        EXPECT_EQ(listed, c.listed) << "list " << c.operand << ": " << list.err;
        // An empty listed string stands for no match, which list must report with exit 2.
        EXPECT_EQ(list.exitCode, *c.listed ? 0 : 2) << "list " << c.operand;

        const auto cat = RunTool({"cat", archive.string(), c.operand});
        // Contents here are "<name>", and none of the expected messages in cases starts with '<',
        // so the first character tells the two apart.
        const bool written = c.cat[0] == '<';
        EXPECT_EQ(cat.exitCode, written ? 0 : 2) << "cat " << c.operand << ": " << cat.err;
        EXPECT_NE((written ? cat.out : cat.err).find(c.cat), std::string::npos)
            << "cat " << c.operand << ": " << cat.out << cat.err;

        const auto rm = RunTool({"rm", "--dry-run", archive.string(), c.operand});
        const bool removes = *c.listed && !c.rmRefused;
        EXPECT_EQ(rm.exitCode, removes ? 0 : 2) << "rm " << c.operand << ": " << rm.err;
        if (removes) {
            EXPECT_EQ(rm.out.substr(0, std::string(c.listed).size()), c.listed)
                << "rm " << c.operand;
        } else if (c.rmRefused) {
            // A refused rm repeats cat's message followed by "; nothing removed".
            EXPECT_NE(rm.err.find(std::string(c.cat) + "; nothing removed"), std::string::npos)
                << "rm " << c.operand << ": " << rm.err;
        }
    }
}

// config.cpp is already at the top of the archive and extra.sqf is not, so one is replaced and one
// added.
TEST(AddNames, EachEntryAddedOrReplacedIsNamed) {
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    WriteFile(dir / "src" / "config.cpp", FromString("new config"), 1200000000);
    WriteFile(dir / "src" / "extra.sqf", FromString("extra"), 1200000000);
    const auto run =
        RunTool({"add", "--base", (dir / "src").string(), archive.string(),
                 (dir / "src" / "config.cpp").string(), (dir / "src" / "extra.sqf").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // stderr is compared whole, and the added entry is named before the replaced one even though
    // config.cpp comes first on the command line.
    EXPECT_EQ(run.err, "pbo: " + archive.string() + ": added extra.sqf\npbo: " + archive.string() +
                           ": replaced config.cpp\n");
}

// The dry run tells an entry replaced from one added, as the run itself does.
TEST(AddNames, TheDryRunTellsAReplacedEntryFromAnAddedOne) {
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    const Bytes image = ReadFile(archive);
    WriteFile(dir / "src" / "config.cpp", FromString("new config"), 1200000000);
    WriteFile(dir / "src" / "extra.sqf", FromString("extra"), 1200000000);
    // Each case appends its files to these shared leading arguments.
    const std::vector<std::string> start = {"add", "--dry-run", "--base", (dir / "src").string(),
                                            archive.string()};
    const std::string config = (dir / "src" / "config.cpp").string();
    const std::string extra = (dir / "src" / "extra.sqf").string();
    const struct {
        std::vector<std::string> files;
        std::string out;
    } cases[] = {
        {{config, extra},
         "extra.sqf\nconfig.cpp (replaces the entry of that name)\n1 entry would be added to " +
             archive.string() + " and 1 replaced (nothing written)\n"},
        {{config},
         "config.cpp (replaces the entry of that name)\n1 entry would be replaced in " +
             archive.string() + " (nothing written)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = start;
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // Checked only after both dry runs, so neither one may have written the archive or a backup.
    EXPECT_EQ(ReadFile(archive), image);
    EXPECT_FALSE(fs::exists(dir / "a.pbo.bak"));
}

// Linux keeps two names that differ only in letter case apart, and says that
// Windows cannot (there the file replaces the entry: tests/cli/win/edit_case_test.sh).
TEST(AddNames, ANameThatDiffersOnlyInLetterCaseIsAddedBesideWithAWarning) {
    // Config.cpp matches the stored config.cpp only in letter case; afterwards each spelling must
    // be there exactly once.
    TempFolder dir;
    const fs::path archive = WriteArchive(dir);
    WriteFile(dir / "src" / "Config.cpp", FromString("new config"), 1200000000);
    const auto run = RunTool({"add", "--base", (dir / "src").string(), archive.string(),
                              (dir / "src" / "Config.cpp").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("config.cpp and Config.cpp differ only in letter case"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": added Config.cpp"), std::string::npos) << run.err;
    const auto entries = EntriesOf(archive);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "config.cpp"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Config.cpp"), 1);
}

}  // namespace
}  // namespace pbo::test
