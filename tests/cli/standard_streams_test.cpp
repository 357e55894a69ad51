// Stdout and stderr as the tool writes them: messages keep their place among the
// results when both streams share a file; a reader of stdout that goes away ends
// the run without a word (exit 141), its temporary files removed, whether or not
// SIGPIPE reaches the tool; a full device is named.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `script` with bash in `dir`, the tool as "$PBO"; its exit code.
int RunShell(const TempFolder& dir, const std::string& script) {
    const std::string command =
        "cd '" + dir.path().string() + "' && PBO='" + ToolPath() + "' bash -c '" + script + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Archives far larger than a pipe holds: many.pbo, whose listing and header are,
// and big.pbo, whose entry big.bin is.
void PackLargeArchives(const TempFolder& dir) {
    for (int i = 0; i < 3000; ++i)
        WriteFile(dir / "many" / ("entry-with-a-long-name-" + std::to_string(i) + ".txt"), {}, 0);
    WriteFile(dir / "big" / "big.bin", Bytes(std::size_t{1} << 20, 'x'), 0);
    for (const char* name : {"many", "big"}) {
        const auto run = RunTool(
            {"pack", "-q", (dir / name).string(), (dir / (std::string(name) + ".pbo")).string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
}

TEST(StandardStreams, AMessageKeepsItsPlaceAmongTheResults) {
    TempFolder dir;
    WriteFile(dir / "a" / "first.txt", {'1'}, 0);
    ASSERT_EQ(RunTool({"pack", "-q", (dir / "a").string(), (dir / "a.pbo").string()}).exitCode, 0);
    ASSERT_EQ(RunShell(dir, "$PBO list --porcelain a.pbo missing.pbo a.pbo >all.txt 2>&1"), 2);
    const std::string all = Slurp(dir / "all.txt");
    const auto first = all.find("first.txt");
    const auto message = all.find("pbo: missing.pbo: ");
    const auto second = all.find("first.txt", first + 1);
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_LT(first, message) << all;
    EXPECT_LT(message, second) << all;
}

struct ClosedPipeCase {
    const char* label;
    const char* command;  // its stdout goes to a reader that stops after one byte
    bool sigpipeIgnored;  // as a caller that ignores SIGPIPE leaves it to the tool
};

void PrintTo(const ClosedPipeCase& c, std::ostream* os) {
    *os << c.label;
}

class ClosedPipe : public ::testing::TestWithParam<ClosedPipeCase> {};

TEST_P(ClosedPipe, EndsTheRunQuietly) {
    const auto& c = GetParam();
    TempFolder dir;
    PackLargeArchives(dir);
    fs::create_directories(dir / "tmp");
    const std::string script = std::string(c.sigpipeIgnored ? "trap \"\" PIPE; " : "") +
                               "TMPDIR=tmp $PBO " + c.command +
                               " 2>err.txt | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}";
    EXPECT_EQ(RunShell(dir, script), 141);
    EXPECT_EQ(Slurp(dir / "err.txt"), "");
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClosedPipe,
    ::testing::Values(ClosedPipeCase{"list", "list many.pbo", true},
                      ClosedPipeCase{"list_with_sigpipe", "list many.pbo", false},
                      ClosedPipeCase{"pack_to_stdout", "pack -q many -", true},
                      ClosedPipeCase{"pack_to_stdout_with_sigpipe", "pack -q many -", false},
                      ClosedPipeCase{"cat", "cat big.pbo big.bin", true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace pbo::test
