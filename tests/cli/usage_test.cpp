// Usage errors and missing files: exit 2 with a message that says what is wrong.

#include <gtest/gtest.h>

#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

// One command line and what it must produce; err and out are parts looked for in stderr and
// stdout, and an empty part leaves that stream unchecked.
struct UsageCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    // Where it ends in "\n", the message must end right there.
    const char* err;  // part of stderr
    const char* out;  // part of stdout
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.label;
}

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ExitsWithItsCode) {
    const auto& c = GetParam();
    // Each case runs the tool with no files set up, so any archive named does not exist.
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
}

// Among these, as_too_long passes a 256-byte name, one byte past the 255 the message names;
// jobs_zero uses the "--jobs=0" form; and help_lists_exit_codes expects 130 for an interruption
// among the exit codes listed.
INSTANTIATE_TEST_SUITE_P(
    Commands, Usage,
    ::testing::Values(
        UsageCase{"help", {"--help"}, 0, "", "usage: pbo"},
        UsageCase{"no_arguments", {}, 2, "no command; try 'pbo help'\n", ""},
        UsageCase{"unknown_command",
                  {"explode", "x"},
                  2,
                  "unknown command explode; try 'pbo help'\n",
                  ""},
        UsageCase{"unknown_option", {"list", "--fast", "a.pbo"}, 2, "unknown option --fast", ""},
        // The usage to read is the command's, wherever its name stands.
        UsageCase{"unknown_option_before_the_command",
                  {"--fast", "verify", "a.pbo"},
                  2,
                  "unknown option --fast; try 'pbo help verify'\n",
                  ""},
        UsageCase{"list_without_archive",
                  {"list"},
                  2,
                  "wrong number of operands for list; try 'pbo help list'\n",
                  ""},
        UsageCase{"option_of_another_command",
                  {"unpack", "--plain", "a.pbo"},
                  2,
                  "try 'pbo help unpack'\n",
                  ""},
        // --as gives the entry's name: refused naming the name, not the file added.
        UsageCase{"as_empty",
                  {"add", "--as", "", "a.pbo", "f.sqf"},
                  2,
                  "pbo: --as needs an entry name, not an empty one; try 'pbo help add'\n",
                  ""},
        UsageCase{"as_empty_after_equals",
                  {"add", "--as=", "a.pbo", "f.sqf"},
                  2,
                  "--as needs an entry name",
                  ""},
        UsageCase{"as_leading_out",
                  {"add", "--as", "../evil.sqf", "a.pbo", "f.sqf"},
                  2,
                  "pbo: --as ../evil.sqf: the name cannot be unpacked as a file (it holds the "
                  "folder name \"..\")",
                  ""},
        UsageCase{"as_drive",
                  {"add", "--as", "C:evil.sqf", "a.pbo", "f.sqf"},
                  2,
                  "pbo: --as C:evil.sqf: the name cannot be unpacked as a file",
                  ""},
        UsageCase{"as_rooted",
                  {"add", "--as", "\\evil.sqf", "a.pbo", "f.sqf"},
                  2,
                  "pbo: --as \\evil.sqf: the name cannot be unpacked as a file",
                  ""},
        UsageCase{"as_too_long",
                  {"add", "--as", std::string(256, 'a'), "a.pbo", "f.sqf"},
                  2,
                  "the name is longer than the 255 bytes an archive holds",
                  ""},
        UsageCase{"unpack_without_archive", {"unpack"}, 2, "wrong number of operands", ""},
        UsageCase{"pack_extra_operand",
                  {"pack", "d", "a.pbo", "b.pbo"},
                  2,
                  "wrong number of operands",
                  ""},
        UsageCase{
            "plain_outside_pack", {"list", "--plain", "a.pbo"}, 2, "--plain belongs to pack", ""},
        UsageCase{"jobs_where_nothing_expands",
                  {"list", "--jobs", "2", "a.pbo"},
                  2,
                  "--jobs belongs to pack, verify, unpack, add and rm only",
                  ""},
        UsageCase{"jobs_without_number", {"pack", "d", "a.pbo", "--jobs"}, 2, "--jobs needs", ""},
        UsageCase{"jobs_zero", {"pack", "--jobs=0", "d", "a.pbo"}, 2, "--jobs needs", ""},
        UsageCase{
            "jobs_not_a_number", {"pack", "--jobs", "two", "d", "a.pbo"}, 2, "--jobs needs", ""},
        UsageCase{"version", {"--version"}, 0, "", "pbo 1."},
        UsageCase{"help_command", {"help", "unpack"}, 0, "", "usage: pbo unpack [--force"},
        UsageCase{"command_help", {"pack", "--help"}, 0, "", "usage: pbo pack [--plain"},
        UsageCase{"help_lists_exit_codes", {"--help"}, 0, "", "130 interrupted"},
        UsageCase{"help_unknown_command", {"help", "explode"}, 2, "unknown command explode", ""},
        UsageCase{"option_value_missing",
                  {"pack", "d", "a.pbo", "--exclude"},
                  2,
                  "--exclude needs a value",
                  ""},
        UsageCase{"force_and_keep",
                  {"unpack", "--force", "--keep", "a.pbo", "d"},
                  2,
                  "exclude each other",
                  ""}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The parameter is the command name; each command is given an archive path that does not exist.
class MissingFile : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingFile, IsNamedWithExit2) {
    TempFolder dir;
    const std::string missing = (dir / "no-such.pbo").string();
    std::vector<std::string> args = {GetParam(), missing};
    // unpack also takes an out folder and pack an output archive, so each gets the number of
    // operands it needs and fails only because the file is missing.
    if (GetParam() == "unpack")
        args.push_back((dir / "out").string());
    if (GetParam() == "pack")
        args.push_back((dir / "o.pbo").string());
    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2);
    // The message starts with the missing path followed by ": ".
    EXPECT_NE(run.err.find(missing + ": "), std::string::npos) << run.err;
    // A command that fails on a missing input creates neither the out folder nor the output
    // archive.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "o.pbo"));
}

// A usage error is one line that says what is wrong and where to look, not the
// whole usage text.
TEST(UsageError, IsOneLine) {
    const auto run = RunTool({"list", "--fast", "a.pbo"});
    EXPECT_EQ(run.exitCode, 2);
    // The whole stderr is compared, so any usage text printed after the line would fail this
    // check.
    EXPECT_EQ(run.err, "pbo: unknown option --fast; try 'pbo help list'\n");
    EXPECT_TRUE(run.out.empty());
}

// After "--" a word that starts with "-" is an operand: here an archive name.
TEST(DoubleDash, EndsTheOptions) {
    TempFolder dir;
    // The archive's name starts with "-", so without "--" it would be read as an option.
    WriteFile(dir / "-odd.pbo", Bytes(21, 0), 0);
    WriteFile(dir / "-src" / "a.txt", {'a'}, 0);
    RunSetup inDir;
    // The tool runs inside dir, so the relative names such as "-odd.pbo" resolve there.
    inDir.workingFolder = dir.path().string();
    const auto run = RunTool({"verify", "--", "-odd.pbo"}, inDir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0 entries, 0 bytes, 0 damaged\n");
    // After "--", "--quiet" is an archive name: there is no such file, so the run is exit 2, and
    // the message starts with that name.
    const auto quiet = RunTool({"verify", "--", "--quiet"}, inDir);
    EXPECT_EQ(quiet.exitCode, 2);
    EXPECT_NE(quiet.err.find("pbo: --quiet: "), std::string::npos) << quiet.err;
    // "--quiet" before "--" is still an option; after it, "-src" and "-new.pbo" are the source
    // folder and the output archive.
    const auto pack = RunTool({"pack", "--quiet", "--", "-src", "-new.pbo"}, inDir);
    EXPECT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "-new.pbo"));
}

// list and verify take only the archive, while unpack and pack get their extra operand in the test
// body.
INSTANTIATE_TEST_SUITE_P(Commands, MissingFile,
                         ::testing::Values("list", "verify", "unpack", "pack"));

}  // namespace
}  // namespace pbo::test
