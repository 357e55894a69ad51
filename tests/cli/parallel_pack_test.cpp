// pack --jobs: the files are encoded on several threads, and the archive is the
// same byte for byte as the one a single thread writes.

#include <gtest/gtest.h>

#include <string>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

// Files of very different sizes and kinds, so that the threads finish out of
// order: a large one first, empty files between, many small ones after.
void WriteMixedTree(const std::filesystem::path& root) {
    WriteFile(root / "big.bin", support::corpus::Mixed(3u << 20, 5), 1000);
    WriteFile(root / "empty", {}, 1001);
    for (int i = 0; i < 40; ++i) {
        const auto seed = static_cast<std::uint32_t>(i + 1);
        const std::string name = "dir" + std::to_string(i % 4) + "/file" + std::to_string(i);
        const std::size_t size = (i * 7919u) % 70000u + 1u;
        WriteFile(root / name,
                  i % 3 == 0 ? support::corpus::Text(size, seed)
                             : support::corpus::BinaryLike(size, seed),
                  1002 + i);
    }
    WriteFile(root / "zz" / "empty too", {}, 1100);
    WriteFile(root / "zz" / "last", support::corpus::Random(100000, 9), 1101);
}

TEST(ParallelPack, AnyNumberOfThreadsWritesTheSameArchive) {
    TempFolder dir;
    WriteMixedTree(dir / "tree");
    const std::string tree = (dir / "tree").string();
    const auto one = RunTool({"pack", "--jobs", "1", tree, (dir / "one.pbo").string()});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const Bytes expected = ReadFile(dir / "one.pbo");
    for (const char* jobs : {"--jobs=2", "--jobs=3", "--jobs=8"}) {
        const auto path = dir / (std::string(jobs + 7) + ".pbo");
        const auto run = RunTool({"pack", jobs, tree, path.string()});
        ASSERT_EQ(run.exitCode, 0) << jobs << ": " << run.err;
        EXPECT_TRUE(ReadFile(path) == expected) << jobs;
    }
    // The default, one thread per processor, too.
    const auto run = RunTool({"pack", tree, (dir / "default.pbo").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir / "default.pbo") == expected);
    const auto verify = RunTool({"verify", (dir / "default.pbo").string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

TEST(ParallelPack, AFileThatCannotBeReadStopsThePackAndLeavesNoArchive) {
    TempFolder dir;
    WriteMixedTree(dir / "tree");
    // A file the scan lists but a read refuses: a folder where a file's name is
    // expected cannot be arranged portably, so the file is made unreadable.
    const auto locked = dir / "tree" / "dir1" / "file5";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (std::FILE* f = std::fopen(locked.c_str(), "rb")) {
        std::fclose(f);
        GTEST_SKIP() << "running with rights that read any file";
    }
    const auto run =
        RunTool({"pack", "--jobs=4", (dir / "tree").string(), (dir / "out.pbo").string()});
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("file5"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pbo"));
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(item.path().extension(), "") << item.path();  // no temporary left behind
}

}  // namespace
}  // namespace pbo::test
