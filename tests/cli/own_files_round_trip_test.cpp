// Entries that bear the names of the tool's own files (.pboignore,
// .pbo-product-block) unpack under names that pack takes back as those entries:
// the next pack neither obeys nor drops them, and the round trip is byte-identical.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// One case: the entries written straight into an archive, and the files unpack must make from
// them.
struct RoundTripCase {
    const char* label;
    // Entry names use backslashes as folder separators, as the only_at_the_root case shows.
    std::vector<std::string> names;  // in the order pack gives them: byte order
    bool productBlock;
    // Paths relative to the unpack folder, with '/' separators, in the order FilesUnder gives
    // them.
    std::vector<std::string> files;  // what unpack writes
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.label;
}

class OwnNames : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(OwnNames, RoundTripByteForByte) {
    const auto& c = GetParam();
    TempFolder dir;
    std::vector<Bytes> contents;
    // Each content begins with "*.txt". If pack obeyed such an entry once unpacked as .pboignore,
    // it would leave a.txt and b.txt out, and the byte comparison at the end would fail.
    for (std::size_t i = 0; i < c.names.size(); ++i)
        contents.push_back(support::corpus::FromString("*.txt\n" + std::to_string(i)));
    std::vector<core::PackItem> items;
    // The times 1500000000 + i differ from entry to entry, so a repack that mixed entries up would
    // change the bytes.
    for (std::size_t i = 0; i < c.names.size(); ++i)
        items.push_back({c.names[i], contents[i], 1500000000 + static_cast<std::int32_t>(i)});
    Bytes image;
    if (c.productBlock) {
        // A product block filled with 'p', with the mark copied in at its offset, is placed in
        // front of the archive.
        image.assign(core::kProductBlockSize, 'p');
        std::copy(core::kProductMark.begin(), core::kProductMark.end(),
                  image.begin() + core::kProductMarkOffset);
    }
    const Bytes archive = core::BuildArchive(items, core::PackMethod::Compressed);
    image.insert(image.end(), archive.begin(), archive.end());
    WriteFile(dir / "in.pbo", image, 0);

    const auto unpack = RunTool({"unpack", (dir / "in.pbo").string(), (dir / "out").string()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    // The escaped names must appear here, while the real product block is written under its own
    // name beside them.
    EXPECT_EQ(FilesUnder(dir / "out"), c.files);
    const auto pack = RunTool({"pack", (dir / "out").string(), (dir / "again.pbo").string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    // The repack must equal the first image byte for byte, product block included. This shows pack
    // took each escaped file back as the entry it came from.
    EXPECT_EQ(ReadFile(dir / "again.pbo"), image);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnNames,
    ::testing::Values(RoundTripCase{"ignore_file",
                                    {".pboignore", "a.txt", "b.txt"},
                                    false,
                                    {".pbo-entry-.pboignore", "a.txt", "b.txt"}},
                      RoundTripCase{
                          "product_block_file",
                          {".pbo-product-block", "a.txt"},
                          true,
                          {".pbo-entry-.pbo-product-block", ".pbo-product-block", "a.txt"}},
                      RoundTripCase{"escaped_looking_name",
                                    {".pbo-entry-x", "a.txt"},
                                    false,
                                    {".pbo-entry-.pbo-entry-x", "a.txt"}},
                      RoundTripCase{"only_at_the_root",
                                    {"sub\\.pboignore", "sub\\a.txt"},
                                    false,
                                    {"sub/.pboignore", "sub/a.txt"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Both files would become entry a.txt. Pack refuses with exit 2 instead of keeping one of them,
// and the message names the entry.
TEST(OwnNames, AFileAndItsEscapedTwinAreRefused) {
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("a"), 0);
    WriteFile(dir / "src" / ".pbo-entry-a.txt", support::corpus::FromString("b"), 0);
    const auto pack = RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()});
    EXPECT_EQ(pack.exitCode, 2) << pack.err;
    EXPECT_NE(pack.err.find("would be entry a.txt"), std::string::npos) << pack.err;
}

}  // namespace
}  // namespace pbo::test
