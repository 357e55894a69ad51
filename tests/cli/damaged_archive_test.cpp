// Damaged and hostile archives: exit 1 naming what is damaged, and nothing ever
// written outside the unpack folder.

#include <gtest/gtest.h>

#include <fstream>

#include "core/archive_writer.h"
#include "corpus.h"
#include "three_entry_sample.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

void Save(const fs::path& path, const Bytes& bytes) {
    WriteFile(path, bytes, 0);
}

// One truncation of the three-entry sample. stored picks the stored or compressed build, cutAt
// computes the length kept from the sample's sizes, and the remaining fields give what list,
// verify and unpack must report.
struct CutCase {
    const char* label;
    bool stored;
    // Where the image is cut, from the sample.
    std::size_t (*cutAt)(const Sample&);
    int listExit;       // list reads no data, but sees data sizes that reach past the end
    const char* named;  // the entry the damage report names ("" for a header report)
    // Files unpack must already have written before reaching the damage; checked only if the
    // unpack folder exists.
    std::vector<std::string> writtenBeforeDamage;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

class Truncated : public ::testing::TestWithParam<CutCase> {};

TEST_P(Truncated, IsReportedAsDamage) {
    const auto& c = GetParam();
    TempFolder dir;
    const Sample sample = MakeSample(c.stored);
    const std::size_t cut = c.cutAt(sample);
    // A cut at or past the image's end would leave it whole, and the case would test nothing.
    ASSERT_LT(cut, sample.image.size());
    const auto archive = (dir / "cut.pbo").string();
    // Keeps bytes [0, cut) of the image; for in_first_name that is just the first 3 bytes.
    Save(archive, Bytes(sample.image.begin(), sample.image.begin() + static_cast<long>(cut)));

    const auto list = RunTool({"list", archive});
    EXPECT_EQ(list.exitCode, c.listExit) << list.err;

    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 1);
    // verify must name the archive followed by the entry or header report, and must print no tally
    // ending in 0 damaged.
    EXPECT_NE(verify.err.find(std::string("cut.pbo: ") + c.named), std::string::npos) << verify.err;
    EXPECT_EQ(verify.out.find("0 damaged"), std::string::npos) << verify.out;

    const auto unpack = RunTool({"unpack", archive, (dir / "dst").string()});
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_NE(unpack.err.find(c.named), std::string::npos) << unpack.err;
    // The folder may be missing, so the check of written files is skipped then. Otherwise each
    // entry before the damage must be on disk, listed with forward slashes.
    if (fs::exists(dir / "dst")) {
        const auto written = FilesUnder(dir / "dst");
        for (const auto& name : c.writtenBeforeDamage)
            EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;
    }
}

// Cuts run from inside the first name (not an archive at all), through the end record at
// headerSize - 5, to data blocks. Entries before the cut are written, and the entry the cut falls
// in is named.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Truncated,
    ::testing::Values(CutCase{"in_first_name",
                              false,
                              [](const Sample&) -> std::size_t { return 3; },
                              1,
                              "not an archive",
                              {}},
                      CutCase{"in_end_record",
                              false,
                              [](const Sample& s) { return s.headerSize - 5; },
                              1,
                              "damaged: the header",
                              {}},
                      CutCase{"in_first_block",
                              false,
                              [](const Sample& s) { return s.headerSize + 10; },
                              1,
                              "a.txt",
                              {}},
                      CutCase{"in_last_checksum",
                              false,
                              [](const Sample& s) { return s.image.size() - 2; },
                              1,
                              "d.txt",
                              {"a.txt", "b/c.bin"}},
                      CutCase{"in_stored_block",
                              true,
                              [](const Sample& s) { return s.headerSize + 2100; },
                              1,
                              "b\\c.bin",
                              {"a.txt"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(BadChecksum, IsNamedAndNeverWrittenUnderItsOwnName) {
    TempFolder dir;
    Sample sample = MakeSample(false);
    sample.image.back() ^= 0x40;  // the high byte of d.txt's checksum
    const auto archive = (dir / "bad.pbo").string();
    Save(archive, sample.image);

    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find("d.txt: checksum mismatch"), std::string::npos) << verify.err;
    // The tally still counts all three entries and their bytes, with one damaged.
    EXPECT_EQ(verify.out, "3 entries, 3503 bytes, 1 damaged\n");

    const auto unpack = RunTool({"unpack", archive, (dir / "dst").string()});
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_NE(unpack.err.find("d.txt: checksum mismatch"), std::string::npos) << unpack.err;
    // Without --keep-damaged the failing entry is not written at all; the other two are.
    EXPECT_EQ(FilesUnder(dir / "dst"), (std::vector<std::string>{"a.txt", "b/c.bin"}));

    const auto kept = RunTool({"unpack", "--keep-damaged", archive, (dir / "kept").string()});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("kept as d.txt.damaged"), std::string::npos) << kept.err;
    EXPECT_EQ(FilesUnder(dir / "kept"),
              (std::vector<std::string>{"a.txt", "b/c.bin", "d.txt.damaged"}));
    // The kept file holds the entry's data, abc, since only a checksum byte was changed.
    EXPECT_EQ(ReadFile(dir / "kept" / "d.txt.damaged"), support::corpus::FromString("abc"));
}

// An archive cut inside a stored entry: the part that is there is not the file.
TEST(CutStoredEntry, IsNeverWrittenUnderItsOwnName) {
    TempFolder dir;
    const Bytes raw = support::corpus::BinaryLike(50000, 9);
    const std::vector<core::PackItem> items = {{"a.txt", support::corpus::FromString("abc"), 5},
                                               {"raw.bin", raw, 7}};
    Bytes image = core::BuildArchive(items, core::PackMethod::Stored);
    // Removes 20075 bytes from the end; the kept .damaged file must be exactly the first 29925 of
    // raw.bin's 50000 bytes.
    image.resize(image.size() - 20075);
    const auto archive = (dir / "cut.pbo").string();
    Save(archive, image);
    const auto unpack = RunTool({"unpack", archive, (dir / "dst").string()});
    EXPECT_EQ(unpack.exitCode, 1);
    EXPECT_NE(unpack.err.find("raw.bin: damaged"), std::string::npos) << unpack.err;
    // Only a.txt, which lies wholly before the cut, is written under its own name.
    EXPECT_EQ(FilesUnder(dir / "dst"), (std::vector<std::string>{"a.txt"}));

    const auto kept = RunTool({"unpack", "--keep-damaged", archive, (dir / "kept").string()});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(FilesUnder(dir / "kept"), (std::vector<std::string>{"a.txt", "raw.bin.damaged"}));
    EXPECT_EQ(ReadFile(dir / "kept" / "raw.bin.damaged"), Bytes(raw.begin(), raw.begin() + 29925));
}

TEST(UnsafeNames, AreSkippedAndNothingIsWrittenOutside) {
    TempFolder dir;
    const Bytes x = support::corpus::FromString("x");
    // Parent escapes, a root-relative path, a drive path, an escape through a subfolder, and
    // reserved device names both bare and inside a folder.
    const std::vector<std::string> unsafe = {"..\\up.txt",           "\\root.txt", "C:\\drive.txt",
                                             "sub\\..\\..\\esc.txt", "CON",        "a\\nul.txt"};
    std::vector<core::PackItem> items;
    for (const auto& name : unsafe)
        items.push_back({name, x, 0});
    items.push_back({"ok\\fine.txt", x, 0});
    // The unpack target is two levels below area, so any file escaping upward would land under dir
    // and show up in the final listing.
    const auto archive = (dir / "area" / "evil.pbo").string();
    Save(archive, core::BuildArchive(items, core::PackMethod::Compressed));

    const auto unpack = RunTool({"unpack", archive, (dir / "area" / "out" / "in").string()});
    // Entries left behind are not a success: exit 1, with a summary line.
    EXPECT_EQ(unpack.exitCode, 1) << unpack.err;
    for (const auto& name : unsafe)
        EXPECT_NE(unpack.err.find("skipped entry " + name + ":"), std::string::npos) << name;
    // The six unsafe names plus ok\fine.txt make the 7 entries, of which all six unsafe ones are
    // skipped.
    EXPECT_NE(unpack.err.find("6 of 7 entries skipped"), std::string::npos) << unpack.err;
    // Only the archive and the one safe entry exist anywhere under dir.
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"area/evil.pbo", "area/out/in/ok/fine.txt"}));
}

}  // namespace
}  // namespace pbo::test
