// What pack writes reads back as written: a tree that would make an archive read
// as another is refused, naming the file and why, and nothing is written.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// a.txt's record takes 26 bytes, so "scripts\" puts the next name's ninth byte at
// offset 34, where readers look for the product block's mark.
void WriteMarkTree(const fs::path& src) {
    WriteFile(src / "a.txt", support::corpus::FromString("abc"), 1000000000);
    WriteFile(src / "scripts" / "Resistance_init.sqf", support::corpus::FromString("hint 1;"),
              1000000000);
}

TEST(PackReadBack, NameThatPutsTheProductMarkAtOffset34IsRefused) {
    TempFolder dir;
    WriteMarkTree(dir / "src");
    for (const char* method : {"--plain", "--auto"}) {
        const auto run =
            RunTool({"pack", method, (dir / "src").string(), (dir / "o.pbo").string()});
        EXPECT_EQ(run.exitCode, 2) << method << run.err;
        EXPECT_NE(run.err.find("Resistance_init.sqf: cannot be packed"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("product block"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "o.pbo"));
    }
    const auto dry =
        RunTool({"pack", "--dry-run", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(dry.exitCode, 2) << dry.err;
}

TEST(PackReadBack, WithAProductBlockTheSameTreeReadsBackWhole) {
    TempFolder dir;
    WriteMarkTree(dir / "src");
    Bytes block(core::kProductBlockSize, '-');
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              block.begin() + core::kProductMarkOffset);
    WriteFile(dir / "block.bin", block, 0);
    const auto pack = RunTool({"pack", "--product-block", (dir / "block.bin").string(),
                               (dir / "src").string(), (dir / "o.pbo").string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const auto verify = RunTool({"verify", (dir / "o.pbo").string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_NE(verify.out.find("2 entries"), std::string::npos) << verify.out;
    const auto unpack = RunTool({"unpack", (dir / "o.pbo").string(), (dir / "out").string()});
    EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{".pbo-product-block", "a.txt",
                                                                 "scripts/Resistance_init.sqf"}));
}

}  // namespace
}  // namespace pbo::test
