// Usage errors and missing files: exit 2 with a message that says what is wrong.

#include <gtest/gtest.h>

#include "temp_tree.h"
#include "tool_runner.h"

namespace pbo::test {
namespace {

struct UsageCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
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
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Usage,
    ::testing::Values(
        UsageCase{"help", {"--help"}, 0, "", "usage: pbo"},
        UsageCase{"no_arguments", {}, 2, "try 'pbo --help'", ""},
        UsageCase{"unknown_command", {"explode", "x"}, 2, "unknown command explode", ""},
        UsageCase{"unknown_option", {"list", "--fast", "a.pbo"}, 2, "unknown option --fast", ""},
        UsageCase{"list_without_archive", {"list"}, 2, "wrong number of operands", ""},
        UsageCase{"unpack_without_folder", {"unpack", "a.pbo"}, 2, "wrong number of operands", ""},
        UsageCase{"pack_extra_operand",
                  {"pack", "d", "a.pbo", "b.pbo"},
                  2,
                  "wrong number of operands",
                  ""},
        UsageCase{
            "plain_outside_pack", {"list", "--plain", "a.pbo"}, 2, "--plain belongs to pack", ""},
        UsageCase{"jobs_outside_pack",
                  {"verify", "--jobs", "2", "a.pbo"},
                  2,
                  "--jobs belongs to pack",
                  ""},
        UsageCase{"jobs_without_number", {"pack", "d", "a.pbo", "--jobs"}, 2, "--jobs needs", ""},
        UsageCase{"jobs_zero", {"pack", "--jobs=0", "d", "a.pbo"}, 2, "--jobs needs", ""},
        UsageCase{
            "jobs_not_a_number", {"pack", "--jobs", "two", "d", "a.pbo"}, 2, "--jobs needs", ""}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

class MissingFile : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingFile, IsNamedWithExit2) {
    TempDir dir;
    const std::string missing = (dir / "no-such.pbo").string();
    std::vector<std::string> args = {GetParam(), missing};
    if (GetParam() == "unpack")
        args.push_back((dir / "out").string());
    if (GetParam() == "pack")
        args.push_back((dir / "o.pbo").string());
    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(missing + ": "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "o.pbo"));
}

INSTANTIATE_TEST_SUITE_P(Commands, MissingFile,
                         ::testing::Values("list", "verify", "unpack", "pack"));

}  // namespace
}  // namespace pbo::test
