// Where pack writes: an archive named through a link is written where the link
// leads (the link stays a link, the .bak goes beside the archive); a pack to
// standard output leaves no staged file behind, even after a run that was killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

constexpr std::int32_t kOld = 1100000000;

struct LinkCase {
    const char* label;
    const char* target;  // the link's text, from the fixture folder
    bool existing;       // the archive it reaches is there before the pack
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.label;
}

class PackThroughALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PackThroughALink, WritesTheTargetAndLeavesTheLink) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    fs::create_directories(dir / "real");
    const fs::path target = dir / "real" / "a.pbo";
    if (c.existing)
        WriteFile(target, FromString("the older archive"), kOld);
    const fs::path link = dir / "link.pbo";
    fs::create_symlink(c.target, link);
    const auto run = RunTool({"pack", (dir / "src").string(), link.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), c.target);
    EXPECT_EQ(RunTool({"verify", target.string()}).exitCode, 0);
    // FilesUnder follows links: the link counts as the file it reaches.
    std::vector<std::string> files = {"link.pbo", "real/a.pbo", "src/a.txt"};
    if (c.existing) {
        EXPECT_EQ(ReadFile(dir / "real" / "a.pbo.bak"), FromString("the older archive"));
        files.insert(files.begin() + 2, "real/a.pbo.bak");
    }
    EXPECT_EQ(FilesUnder(dir.path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackThroughALink,
    ::testing::Values(LinkCase{"to_an_archive", "real/a.pbo", true},
                      LinkCase{"to_an_archive_not_yet_made", "real/a.pbo", false}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(PackThroughALinkChain, ReachesTheArchiveAtItsEnd) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    WriteFile(dir / "real" / "a.pbo", FromString("the older archive"), kOld);
    fs::create_symlink("real/a.pbo", dir / "step.pbo");
    fs::create_symlink("step.pbo", dir / "link.pbo");
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "link.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.pbo")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "step.pbo")));
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"link.pbo", "real/a.pbo", "real/a.pbo.bak", "src/a.txt",
                                        "step.pbo"}));
}

TEST(PackThroughALinkChain, ALoopOfLinksIsRefusedAndLeftAsItIs) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    fs::create_symlink("two.pbo", dir / "one.pbo");
    fs::create_symlink("one.pbo", dir / "two.pbo");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"pack", (dir / "src").string(), (dir / "one.pbo").string()},
             {"add", "--base", (dir / "src").string(), (dir / "one.pbo").string(),
              (dir / "src" / "a.txt").string()}}) {
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("one.pbo: is a link that leads to no file"), std::string::npos)
            << run.err;
        EXPECT_EQ(fs::read_symlink(dir / "one.pbo"), "two.pbo");
        EXPECT_EQ(fs::read_symlink(dir / "two.pbo"), "one.pbo");
    }
}

TEST(PackToStandardOutput, RemovesTheStagedFileAKilledRunLeft) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    const fs::path temp = dir / "tmp";
    // As a pack to standard output killed with SIGKILL leaves its staged archive.
    WriteFile(temp / "pbo-standard-output.pbo.0badf00d.tmp", FromString("half"), 0);
    // One that another pack to standard output is still writing: left alone.
    WriteFile(temp / "pbo-standard-output.pbo.1234abcd.tmp", FromString("busy"), 0);
    const int held = open((temp / "pbo-standard-output.pbo.1234abcd.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RunSetup setup;
    setup.env = {"TMPDIR=" + temp.string()};
    const auto run = RunTool({"pack", (dir / "src").string(), "-"}, setup);
    close(held);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("pbo-standard-output.pbo.0badf00d.tmp: removed"), std::string::npos)
        << run.err;
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(FilesUnder(temp), (std::vector<std::string>{"pbo-standard-output.pbo.1234abcd.tmp"}));
}

}  // namespace
}  // namespace pbo::test
