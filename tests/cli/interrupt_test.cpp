// Ctrl-C (SIGINT) or SIGTERM during a pack: the temporary archive is removed, the
// previous archive stays, the progress bar is cleared, and the exit code is 130.
// And the progress bar never wraps, nor shares its line with a message.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

bool HasTemporaryFile(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().extension() == ".tmp")
            return true;
    return false;
}

// The stderr text after the last bar: what follows the last carriage return,
// and the segment the bar's clearing wrote before it.
struct AfterBar {
    std::string clearing;
    std::string rest;
};

AfterBar SplitAfterBar(const std::string& err) {
    const std::size_t last = err.rfind('\r');
    if (last == std::string::npos || last == 0)
        return {"", err};
    const std::size_t before = err.rfind('\r', last - 1);
    return {err.substr(before + 1, last - before - 1), err.substr(last + 1)};
}

class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, RemovesTheTemporaryArchiveAndClearsTheBar) {
    TempFolder dir;
    // Content the encoder takes about a second for on one thread, so that the signal
    // comes while the archive is being written.
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        WriteFile(dir / "src" / name, support::corpus::BinaryLike(32 << 20, name[0]), 0);
    WriteFile(dir / "out" / "o.pbo", support::corpus::FromString("the previous archive"), 0);

    RunSetup setup;
    setup.env = {"COLUMNS=60"};
    bool sawTemporary = false;
    setup.whileRunning = [&](pid_t pid) {
        // As soon as the archive is being written.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sawTemporary && std::chrono::steady_clock::now() < deadline) {
            sawTemporary = HasTemporaryFile(dir / "out");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the bar is drawn
        kill(pid, GetParam());
    };
    const auto run = RunTool({"pack", "--progress", "--jobs", "1", (dir / "src").string(),
                              (dir / "out" / "o.pbo").string()},
                             setup);
    ASSERT_TRUE(sawTemporary);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"o.pbo"}));
    EXPECT_EQ(ReadFile(dir / "out" / "o.pbo"), support::corpus::FromString("the previous archive"));
    const AfterBar after = SplitAfterBar(run.err);
    EXPECT_EQ(after.rest, "pbo: interrupted\n") << run.err;
    // On a busy machine the signal may come before the first bar; once one was
    // drawn, it is cleared.
    if (run.err.find('\r') != std::string::npos) {
        EXPECT_FALSE(after.clearing.empty());
        EXPECT_EQ(after.clearing.find_first_not_of(' '), std::string::npos) << after.clearing;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& param_info) {
                             return std::string(param_info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// An interrupted unpack stops between files: every file it wrote is whole, and
// the file it was expanding is not there at all.
TEST(Interrupt, OfAnUnpackLeavesOnlyWholeFiles) {
    TempFolder dir;
    std::vector<core::PackItem> items;
    std::vector<Bytes> contents;
    for (int i = 0; i < 8; ++i)
        contents.push_back(support::corpus::Text(4 << 20, static_cast<std::uint32_t>(i)));
    for (int i = 0; i < 8; ++i)
        items.push_back(
            {std::string("f").append(std::to_string(i)).append(".txt"), contents[i], 0});
    WriteFile(dir / "a.pbo", core::BuildArchive(items, core::PackMethod::Compressed), 0);
    RunSetup setup;
    setup.whileRunning = [&](pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(dir / "out" / "f0.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, SIGINT);
    };
    const auto run =
        RunTool({"unpack", "--quiet", (dir / "a.pbo").string(), (dir / "out").string()}, setup);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("pbo: interrupted"), std::string::npos) << run.err;
    const auto written = FilesUnder(dir / "out");
    EXPECT_LT(written.size(), items.size());
    for (const auto& name : written) {
        const std::size_t index = static_cast<std::size_t>(name[1] - '0');
        EXPECT_EQ(ReadFile(dir / "out" / name), contents[index]) << name;
    }
}

class NarrowTerminal : public ::testing::TestWithParam<int> {};

TEST_P(NarrowTerminal, BarFitsOnOneLine) {
    const int columns = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "a.bin", support::corpus::Random(4 << 20, 1), 0);
    RunSetup setup;
    setup.env = {"COLUMNS=" + std::to_string(columns)};
    const auto run =
        RunTool({"pack", "--progress", (dir / "src").string(), (dir / "o.pbo").string()}, setup);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(run.err.find('\r'), std::string::npos) << "no bar drawn";
    EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;
    for (std::size_t start = 0; start < run.err.size();) {
        const std::size_t end = std::min(run.err.find('\r', start), run.err.size());
        EXPECT_LT(end - start, static_cast<std::size_t>(columns))
            << run.err.substr(start, end - start);
        start = end + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, NarrowTerminal, ::testing::Values(12, 30, 47, 80));

TEST(Messages, StartOnALineOfTheirOwn) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.bin", support::corpus::Random(4 << 20, 2), 0);
    RunSetup setup;
    setup.env = {"COLUMNS=60"};
    setup.fileSizeLimit = 2 << 20;  // the disk fills up half way
    const auto run =
        RunTool({"pack", "--progress", (dir / "src").string(), (dir / "o.pbo").string()}, setup);
    EXPECT_EQ(run.exitCode, 2);
    const AfterBar after = SplitAfterBar(run.err);
    EXPECT_EQ(after.rest.rfind("pbo: ", 0), 0u) << run.err;
    EXPECT_NE(after.rest.find("cannot write: File too large"), std::string::npos) << run.err;
    EXPECT_EQ(after.clearing.find_first_not_of(' '), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pbo::test
