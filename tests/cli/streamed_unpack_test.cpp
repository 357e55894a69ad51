// Entries too large to be held whole are unpacked a chunk at a time into a file
// under a hidden name: sound ones come out as packed, with their times; a damaged
// one is never left under its own name, and --keep-damaged keeps the same bytes as
// for a small entry. No hidden file is left behind either way.

#include <gtest/gtest.h>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Above the 16 MiB that unpack holds whole.
constexpr std::size_t kLarge = std::size_t{17} << 20;
constexpr std::int32_t kStamp = 1200000000;

struct Large {
    Bytes contents;
    Bytes image;
};

// small.txt, then big.bin of kLarge bytes: text when compressed, random when stored.
const Large& LargeArchive(core::PackMethod method) {
    static const Large compressed = [] {
        Large l{support::corpus::Text(kLarge, 11), {}};
        const std::vector<core::PackItem> items = {
            {"small.txt", support::corpus::FromString("first"), 5},
            {"big.bin", l.contents, kStamp}};
        l.image = core::BuildArchive(items, core::PackMethod::Compressed);
        return l;
    }();
    static const Large stored = [] {
        Large l{support::corpus::Random(kLarge, 12), {}};
        const std::vector<core::PackItem> items = {
            {"small.txt", support::corpus::FromString("first"), 5},
            {"big.bin", l.contents, kStamp}};
        l.image = core::BuildArchive(items, core::PackMethod::Stored);
        return l;
    }();
    return method == core::PackMethod::Stored ? stored : compressed;
}

TEST(StreamedUnpack, WritesLargeEntriesWholeWithTheirTimes) {
    for (const auto method : {core::PackMethod::Compressed, core::PackMethod::Stored}) {
        for (const char* jobs : {"1", "2"}) {
            const Large& large = LargeArchive(method);
            TempFolder dir;
            WriteFile(dir / "a.pbo", large.image, 0);
            const auto run = RunTool(
                {"unpack", "--jobs", jobs, (dir / "a.pbo").string(), (dir / "out").string()});
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"big.bin", "small.txt"}));
            EXPECT_TRUE(ReadFile(dir / "out" / "big.bin") == large.contents);
            EXPECT_EQ(ModificationStamp(dir / "out" / "big.bin"), kStamp);
        }
    }
}

struct DamageCase {
    const char* label;
    core::PackMethod method;
    // Damages the archive; the number of the entry's first bytes still as packed.
    std::function<std::size_t(Bytes&)> damage;
    const char* message;
    bool keptWhole;  // the kept file has the entry's full size
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class StreamedDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StreamedDamage, IsNeverLeftUnderItsOwnName) {
    const DamageCase& c = GetParam();
    const Large& large = LargeArchive(c.method);
    Bytes image = large.image;
    const std::size_t sound = c.damage(image);
    TempFolder dir;
    WriteFile(dir / "a.pbo", image, 0);
    const auto archive = (dir / "a.pbo").string();

    const auto unpack = RunTool({"unpack", archive, (dir / "dst").string()});
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_NE(unpack.err.find(std::string("big.bin: ") + c.message), std::string::npos)
        << unpack.err;
    EXPECT_EQ(FilesUnder(dir / "dst"), (std::vector<std::string>{"small.txt"}));

    const auto kept = RunTool({"unpack", "--keep-damaged", archive, (dir / "kept").string()});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("kept as big.bin.damaged"), std::string::npos) << kept.err;
    EXPECT_EQ(FilesUnder(dir / "kept"), (std::vector<std::string>{"big.bin.damaged", "small.txt"}));
    const Bytes keptBytes = ReadFile(dir / "kept" / "big.bin.damaged");
    EXPECT_EQ(keptBytes.size(), c.keptWhole ? large.contents.size() : sound);
    ASSERT_GE(keptBytes.size(), sound);
    EXPECT_TRUE(std::equal(keptBytes.begin(), keptBytes.begin() + sound, large.contents.begin()));
    EXPECT_EQ(ModificationStamp(dir / "kept" / "big.bin.damaged"), kStamp);

    // A file already standing at the marked name is kept, and the damage still told.
    const auto again =
        RunTool({"unpack", "--keep-damaged", "--keep", archive, (dir / "kept").string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("cannot keep it as big.bin.damaged: exists"), std::string::npos)
        << again.err;
    EXPECT_EQ(FilesUnder(dir / "kept"), (std::vector<std::string>{"big.bin.damaged", "small.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedDamage,
    ::testing::Values(DamageCase{"checksum_mismatch", core::PackMethod::Compressed,
                                 [](Bytes& image) {
                                     image.back() ^= 0x40;
                                     return kLarge;
                                 },
                                 "checksum mismatch", true},
                      DamageCase{"cut_in_token_stream", core::PackMethod::Compressed,
                                 [](Bytes& image) {
                                     image.resize(image.size() / 2);
                                     return std::size_t{
                                         100000};  // well before where the stream is cut
                                 },
                                 "damaged", true},
                      DamageCase{"cut_in_stored_block", core::PackMethod::Stored,
                                 [](Bytes& image) {
                                     const std::size_t cut = 3000001;
                                     image.resize(image.size() - kLarge + cut);
                                     return cut;
                                 },
                                 "damaged", false}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace pbo::test
