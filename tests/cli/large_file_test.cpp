// Files at the size limit of the format: 2 GiB - 1 bytes pack into an archive
// that verifies whole; one byte more is refused with the reason. The files are
// sparse, so they take no room on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLimit = 0x7FFFFFFF;

// A file of `size` zero bytes that takes (almost) no disk space; false when this
// file system cannot make one.
bool MakeSparseFile(const fs::path& path, std::uintmax_t size) {
    WriteFile(path, {}, 1000000000);
    std::error_code ec;
    fs::resize_file(path, size, ec);
    struct stat info {};
    if (ec || ::stat(path.c_str(), &info) != 0 ||
        static_cast<std::uintmax_t>(info.st_blocks) * 512 > (std::uintmax_t{1} << 20))
        return false;
    return true;
}

struct SizeCase {
    const char* label;
    const char* method;  // --quiet: the default, compressed
    std::uintmax_t size;
    int exitCode;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.label;
}

class SizeLimit : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeLimit, HoldsOrIsRefusedWithTheReason) {
    const auto& c = GetParam();
    TempFolder dir;
    if (!MakeSparseFile(dir / "src" / "big.bin", c.size))
        GTEST_SKIP() << "this file system cannot make sparse files";
    WriteFile(dir / "src" / "small.txt", support::corpus::FromString("after"), 1000000000);
    const auto archive = (dir / "o.pbo").string();
    // Two gigabytes read, encoded and then expanded take minutes on a busy machine.
    RunSetup slow;
    slow.timeLimit = std::chrono::seconds(140);  // both within the test's 300
    const auto pack =
        RunTool({"pack", c.method, "--jobs", "1", (dir / "src").string(), archive}, slow);
    ASSERT_EQ(pack.exitCode, c.exitCode) << pack.err;
    if (c.exitCode != 0) {
        EXPECT_NE(pack.err.find("big.bin: file of 2 GiB or more cannot be packed"),
                  std::string::npos)
            << pack.err;
        EXPECT_NE(pack.err.find("signed 32-bit"), std::string::npos) << pack.err;
        EXPECT_FALSE(fs::exists(archive));
        return;
    }
    const auto verify = RunTool({"verify", "--jobs", "1", archive}, slow);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out, "2 entries, " + std::to_string(c.size + 5) + " bytes, 0 damaged\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeLimit,
    ::testing::Values(SizeCase{"compressed_at_the_limit", "--quiet", kLimit, 0},
                      SizeCase{"compressed_one_past", "--quiet", kLimit + 1, 2},
                      SizeCase{"stored_one_past", "--plain", kLimit + 1, 2}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace pbo::test
