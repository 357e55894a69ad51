// What pack and add leave out by .pboignore and --exclude, as a .gitignore user
// expects: "/" ties a pattern to the top, "!" brings back, the last rule decides,
// nothing under a folder left out comes back, comments and blank lines.

#include <gtest/gtest.h>

#include <sstream>

#include "core/archive_format.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// In the scan's order, as pack lists them.
const std::vector<std::string> kTree = {"!bang.txt",    "#hash.txt",          "a.txt",
                                        "b.bak",        "deep/c.bak",         "deep/sub/y.txt",
                                        "deep/sub.txt", "logs/important.log", "logs/l.log",
                                        "sub/keep.txt", "sub/x.txt"};

// Each file's contents are its own name and all times are 0, so the archive depends only on which
// names are kept.
void WriteTree(const fs::path& root) {
    for (const auto& name : kTree)
        WriteFile(root / name, support::corpus::FromString(name), 0);
}

// Names in archive order with backslashes turned into slashes, so they compare directly with
// kTree's names.
std::vector<std::string> EntryNames(const fs::path& archive) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(ReadFile(archive), header), core::HeaderStatus::Ok);
    std::vector<std::string> names;
    for (auto e : header.entries) {
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        names.push_back(e.name);
    }
    return names;
}

// The tree without the names in `leftOut` (separated by spaces).
std::vector<std::string> TreeWithout(const std::string& leftOut) {
    std::vector<std::string> names;
    std::istringstream words(leftOut);
    std::vector<std::string> gone{std::istream_iterator<std::string>(words), {}};
    for (const auto& name : kTree)
        if (std::find(gone.begin(), gone.end(), name) == gone.end())
            names.push_back(name);
    return names;
}

// One pack run: the .pboignore text (if any), the --exclude options in order, the names the pack
// must leave out, and the warning expected on stderr.
struct RuleCase {
    const char* label;
    const char* ignoreFile;  // nullptr: none
    std::vector<std::string> excludes;
    const char* leftOut;
    const char* warning;  // in stderr; "" for no warning at all
};

const RuleCase kCases[] = {
    {"slash_ties_an_option_to_the_top", nullptr, {"/sub"}, "sub/keep.txt sub/x.txt", ""},
    {"slash_ties_a_line_to_the_top", "/sub\n", {}, "sub/keep.txt sub/x.txt", ""},
    {"backslash_ties_it_too", "\\sub\n", {}, "sub/keep.txt sub/x.txt", ""},
    {"no_slash_matches_at_any_depth", "sub\n", {}, "deep/sub/y.txt sub/keep.txt sub/x.txt", ""},
    {"a_slash_inside_ties_it_too", "sub/x.txt\n", {}, "sub/x.txt", ""},
    {"trailing_slash_is_folders_only",
     "sub.txt/\nsub/\n",
     {},
     "deep/sub/y.txt sub/keep.txt sub/x.txt",
     ""},
    {"bang_brings_a_file_back", "*.bak\n!deep/c.bak\n", {}, "b.bak", ""},
    {"the_last_rule_decides",
     "!b.bak\n*.bak\n",
     {},
     "b.bak deep/c.bak",
     "\"!b.bak\" (.pboignore line 1) brings nothing back"},
    {"an_option_comes_after_the_lines", "*.bak\n", {"!b.bak"}, "deep/c.bak", ""},
    {"nothing_under_a_folder_left_out_comes_back",
     "logs/\n!logs/important.log\n",
     {},
     "logs/important.log logs/l.log",
     "\"!logs/important.log\" (.pboignore line 2) brings nothing back"},
    {"the_folder_brought_back_first", "logs/*\n!logs/important.log\n", {}, "logs/l.log", ""},
    {"comments_blanks_and_escapes",
     "# comment\n\n   \n\t\n\\#hash.txt\n\\!bang.txt\n",
     {},
     "!bang.txt #hash.txt",
     ""},
    {"byte_order_mark_and_crlf",
     "\xEF\xBB\xBF/sub  \r\n*.bak\r\n",
     {},
     "b.bak deep/c.bak sub/keep.txt sub/x.txt",
     ""},
    {"double_star_folder_parts",
     "deep/**\n**/x.txt\n",
     {},
     "deep/c.bak deep/sub.txt deep/sub/y.txt sub/x.txt",
     ""},
    {"double_star_inside_a_name_is_one_star",
     nullptr,
     {"de**/y.txt"},
     "",
     "--exclude \"de**/y.txt\" matches nothing"},
    {"an_option_that_matches_nothing_is_told",
     nullptr,
     {"/nothing"},
     "",
     "--exclude \"/nothing\" matches nothing"},
};

// Each case packs a fresh tree, checks the surviving names in kTree order, and requires either the
// expected warning or an empty stderr.
TEST(ExcludeRules, PackLeavesOutWhatAGitignoreUserExpects) {
    for (const auto& c : kCases) {
        TempFolder dir;
        WriteTree(dir / "src");
        if (c.ignoreFile)
            WriteFile(dir / "src" / ".pboignore", support::corpus::FromString(c.ignoreFile), 0);
        std::vector<std::string> args{"pack"};
        for (const auto& e : c.excludes)
            args.push_back("--exclude=" + e);
        args.push_back((dir / "src").string());
        args.push_back((dir / "o.pbo").string());
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
        EXPECT_EQ(EntryNames(dir / "o.pbo"), TreeWithout(c.leftOut)) << c.label;
        if (*c.warning)
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.label << ": " << run.err;
        else
            EXPECT_EQ(run.err, "") << c.label;
    }
}

// add takes a folder in as pack does, from the base folder's top.
TEST(ExcludeRules, AddAppliesThePackRulesFromTheBaseFolder) {
    // The second check's exact list shows that pack with --exclude=* writes an archive with no
    // entries, so each add starts empty.
    TempFolder dir;
    WriteTree(dir / "src");
    WriteFile(dir / "src" / ".pboignore", support::corpus::FromString("/sub\n*.bak\n!b.bak\n"), 0);
    const std::string archive = (dir / "o.pbo").string();
    const std::string base = (dir / "src").string();
    ASSERT_EQ(RunTool({"pack", "--exclude=*", base, archive}).exitCode, 0);
    // "/sub" drops the top sub, "*.bak" drops both .bak files, and "!b.bak" brings b.bak back, so
    // three names are left out.
    const auto whole = RunTool({"add", "--base", base, archive, base});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(EntryNames(archive), TreeWithout("deep/c.bak sub/keep.txt sub/x.txt"));

    ASSERT_EQ(RunTool({"pack", "--exclude=*", base, archive}).exitCode, 0);
    // A folder below the top: "/sub" is the top's sub, not deep/sub.
    const auto deep = RunTool({"add", "--base", base, archive, (dir / "src" / "deep").string()});
    EXPECT_EQ(deep.exitCode, 0) << deep.err;
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"deep/sub/y.txt", "deep/sub.txt"}));
}

// Each operand is named directly on the command line, and add must refuse it with 2, name the rule
// that leaves it out, and leave the archive unchanged.
TEST(ExcludeRules, AddRefusesWhatPackWouldLeaveOut) {
    const struct {
        const char* operand;
        const char* rule;
    } cases[] = {
        {"sub", "\"/sub\" (.pboignore line 1)"},
        {"sub/x.txt", "\"/sub\" (.pboignore line 1)"},
        {"deep/c.bak", "\"*.bak\" (.pboignore line 2)"},
        {"a.txt", "--exclude \"a.*\""},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteTree(dir / "src");
        WriteFile(dir / "src" / ".pboignore", support::corpus::FromString("/sub\n*.bak\n"), 0);
        const std::string archive = (dir / "o.pbo").string();
        ASSERT_EQ(RunTool({"pack", "--exclude=*", (dir / "src").string(), archive}).exitCode, 0);
        const Bytes before = ReadFile(archive);
        const auto run = RunTool({"add", "--exclude=a.*", "--base", (dir / "src").string(), archive,
                                  (dir / "src" / c.operand).string()});
        EXPECT_EQ(run.exitCode, 2) << c.operand;
        EXPECT_NE(run.err.find(std::string("is left out by ") + c.rule), std::string::npos)
            << c.operand << ": " << run.err;
        EXPECT_EQ(ReadFile(archive), before) << c.operand;
    }
}

TEST(ExcludeRules, AnIgnoreFileThatCannotBeReadStopsThePack) {
    TempFolder dir;
    WriteTree(dir / "src");
    // .pboignore is made a folder with a file in it, so it exists but cannot be read as patterns.
    fs::create_directories(dir / "src" / ".pboignore");
    WriteFile(dir / "src" / ".pboignore" / "x", support::corpus::FromString("x"), 0);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(".pboignore: is a folder, not a file of patterns"), std::string::npos)
        << run.err;
    // The pack stops before it writes anything, so no o.pbo is created.
    EXPECT_FALSE(fs::exists(dir / "o.pbo"));
}

}  // namespace
}  // namespace pbo::test
