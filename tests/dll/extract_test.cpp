// _DecompressPbo: progress, the extraction folder, refused names, the checksum
// message and damaged archives.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "corpus.h"
#include "win/archive_extractor.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
namespace {

// Adds to the worker fixture a way to lay a built archive image down as a file in the temporary
// folder.
class ExtractTest : public WorkerTest {
  protected:
    std::string writeArchive(const std::string& name, const Bytes& image) {
        const std::string path = temp.text(name);
        WriteFileBytes(path, image);
        return path;
    }
};

TEST_F(ExtractTest, ReportsStagesEntriesAndEveryThousandBytesOfExpansion) {
    // 600 stored bytes, then 1400 bytes expanding 8 per flag group: the expansion
    // passes 1000 and 2000 bytes done exactly at the end of a group.
    const auto archive = writeArchive(
        "p.pbo", MakeTestArchive({Stored("s.bin", corpus::Random(600, 1)),
                                  LiteralCompressed("c.bin", corpus::Random(1400, 2))}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    // The report after the last entry shows what is already shown: nothing is sent.
    const std::vector<ProgressEvent> expected = {{"load file", 0}, {"read entries", 0},
                                                 {"0 %", 0},       {"30 %", 300},
                                                 {"50 %", 500},    {"100 %", 1000}};
    // Events are compared whole and in order. The bar runs 0..1000 over 2000 content bytes, so 600
    // stored bytes give 600 * 1000 / 2000 = 300, and the expansion's reports at 1000 and 2000
    // bytes done give 500 and 1000.
    EXPECT_EQ(probe.events(), expected);
    EXPECT_EQ(probe.positionsSet(), (std::vector<int>{0, 300, 500, 1000}));
    // The range stays 1000, not the 2000 content bytes.
    EXPECT_EQ(probe.barMaximum(), 1000);
    // Entries go into a folder named after the archive without its extension.
    EXPECT_EQ(ReadFileBytes(temp.text("p\\c.bin")), corpus::Random(1400, 2));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ExtractTest, EveryPositionAndPercentageIsSentOnce) {
    // 256,000 bytes expanding 8 per flag group: a report every 1,000 bytes, 256 in
    // all. Each state the controls pass through is sent once: 101 percentages and
    // 256 positions.
    constexpr int kReports = 256;
    const auto archive = writeArchive(
        "big.pbo", MakeTestArchive({LiteralCompressed("c.bin", corpus::Mixed(kReports * 1000))}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    std::vector<ProgressEvent> expected = {{"load file", 0}, {"read entries", 0}, {"0 %", 0}};
    std::vector<int> positions = {0};
    for (int j = 1; j <= kReports; ++j) {
        // The bar moves 1000 / 256, about 3.9, per report, so each report is a new position; j = 3
        // gives position 3000 / 256 = 11 and the first new percentage, 300 / 256 = 1.
        const int position = 1000 * j / kReports;
        const int percent = 100 * j / kReports;
        // Only changes are sent: j = 1 and j = 2 both still give 0, which is already shown.
        if (percent != 100 * (j - 1) / kReports)
            expected.push_back({std::to_string(percent) + " %", position});
        positions.push_back(position);
    }
    EXPECT_EQ(probe.events(), expected);
    // As 100 / 256 is below 1, each percentage from 1 to 100 is reached, once each, after the
    // three opening events.
    EXPECT_EQ(probe.events().size(), 3u + 100u);
    EXPECT_EQ(probe.positionsSet(), positions);
}

// The 100 % mark: content size, or data size where that is 0, over every record
// and the end record, summed with signed 32-bit wrap-around.
TEST(ExtractionProgressTotal, CountsEveryRecordAndWrapsAsSigned32Bits) {
    core::Header header;
    header.entries = {{"a", core::kCompressedMethod, 0x7FFFFFFF, 0, 0, 1},
                      {"b", core::kCompressedMethod, 2, 0, 0, 0},
                      {"c", 0, 0, 0, 0, 5}};
    // Entry a counts its content size 0x7FFFFFFF, b its 2, and c its data size 5 because its
    // content size is 0; the sum 0x80000006 wraps to -2147483642.
    EXPECT_EQ(ExtractionProgressTotal(header), static_cast<std::int32_t>(0x7FFFFFFFu + 2u + 5u));
    // Dropping c and giving a a small content size leaves 3 + 2, and the end record's data size 4
    // now adds to it.
    header.entries.resize(2);
    header.entries[0].contentSize = 3;
    header.endRecord.dataSize = 4;
    EXPECT_EQ(ExtractionProgressTotal(header), 3 + 2 + 4);
}

TEST_F(ExtractTest, AllEmptyEntriesDoNotDivideByZero) {
    const auto archive = writeArchive(
        "e.pbo", MakeTestArchive({Stored("a", {}), Encoded("b", {}), Stored("c", {})}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(ReadFileBytes(temp.text("e\\" + std::string(name))), Bytes{});
    // A total of 0 still ends on "100 %" at the top of the bar.
    EXPECT_EQ(probe.events().back(), (ProgressEvent{"100 %", 1000}));
}

TEST_F(ExtractTest, OnlyTheEndRecordLeavesAnEmptyFolder) {
    // 21 zero bytes are the end record alone, the same bytes the packers write for an empty
    // folder.
    const auto archive = writeArchive("maps.pbo", Bytes(21, 0));
    ASSERT_TRUE(unpack(archive, temp.text("t\\")));
    EXPECT_TRUE(PathExists(temp.text("t\\maps")));
    // With no entries the progress stops at "0 %", unlike the case above where empty entries still
    // reach 100 %.
    EXPECT_EQ(probe.texts().back(), "0 %");
}

TEST_F(ExtractTest, ExtractionFolderBesideTheArchiveWhenNoDestination) {
    MakeFolders(temp.text("data"));
    const auto archive =
        writeArchive("data\\maps.v1.pbo", MakeTestArchive({Stored("a/b/c.txt", {'c'})}));
    // With no destination the folder is named by cutting only the last extension, so maps.v1.pbo
    // gives maps.v1; forward slashes in the entry name become nested folders.
    ASSERT_TRUE(unpack(archive, ""));
    EXPECT_EQ(ReadFileBytes(temp.text("data\\maps.v1\\a\\b\\c.txt")), Bytes{'c'});
}

TEST_F(ExtractTest, EarlierFolderIsReplacedWhateverItsAttributes) {
    const std::string old = temp.text("maps");
    WriteTreeFile(old, "stale.txt", {'s'});
    WriteTreeFile(old, "sub\\hidden.txt", {'h'});
    // Read-only attributes on the file and on the subfolder stop a plain delete; the whole earlier
    // tree must go anyway.
    SetFileAttributesA((old + "\\sub\\hidden.txt").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((old + "\\sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    const auto archive = writeArchive("maps.pbo", MakeTestArchive({Stored("new.txt", {'n'})}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    EXPECT_FALSE(PathExists(old + "\\stale.txt"));
    EXPECT_FALSE(PathExists(old + "\\sub"));
    EXPECT_EQ(ReadFileBytes(old + "\\new.txt"), Bytes{'n'});
}

TEST_F(ExtractTest, RefusedNamesAreSkippedAndTheRestIsWritten) {
    // A parent step, a rooted path, a drive-relative path, a climb out through a subfolder and a
    // reserved device name, then one acceptable name that must still land under out\r.
    const auto archive = writeArchive(
        "r.pbo",
        MakeTestArchive({Encoded("..\\up.txt", corpus::Text(300)), Stored("\\root.txt", {'r'}),
                         Stored("c:x.txt", {'c'}), Encoded("sub\\..\\..\\y.txt", {'y'}),
                         Stored("nul.txt", {'n'}), Encoded("ok.txt", corpus::Text(500, 3))}));
    ASSERT_TRUE(unpack(archive, temp.text("out")));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\r\\ok.txt")), corpus::Text(500, 3));
    EXPECT_FALSE(PathExists(temp.text("out\\up.txt")));
    EXPECT_FALSE(PathExists(temp.text("y.txt")));
    // Refused names are skipped without any message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ExtractTest, ChecksumMismatchShowsTheMessageAndWritesTheEntry) {
    TestEntry bad = Encoded("dir/abc.txt", {'a', 'b', 'c'});
    // The block holds the flag byte 0x07 and the three literals as the packer writes them for abc,
    // but a stored checksum of FF FF FF FF, which the message shows as -1; the computed 294 is 97
    // + 98 + 99.
    bad.block = {0x07, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF};
    const auto archive = writeArchive("k.pbo", MakeTestArchive({bad, Stored("after.txt", {'z'})}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
    EXPECT_EQ(boxes.boxes()[0].text,
              "CRC is not matched. File is corrupted: dir\\abc.txt\r\nOriginal crc:\t-1\r\n"
              "Current crc:\t294");
    EXPECT_EQ(ReadFileBytes(temp.text("k\\dir\\abc.txt")), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(ReadFileBytes(temp.text("k\\after.txt")), Bytes{'z'});
}

TEST_F(ExtractTest, StoredEntryCutShortByTheEndIsWrittenShort) {
    TestEntry cut = Stored("cut.bin", Bytes(10, 'x'));
    // The record asks for 100 bytes but only 10 follow before the end of the file; unpack still
    // succeeds and writes those 10.
    cut.record.dataSize = 100;
    const auto archive = writeArchive("s.pbo", MakeTestArchive({cut}));
    ASSERT_TRUE(unpack(archive, temp.text()));
    EXPECT_EQ(ReadFileBytes(temp.text("s\\cut.bin")), Bytes(10, 'x'));
}

// A case is a label for the test name and a function that builds the damaged image.
struct DamageCase {
    const char* what;
    Bytes (*archive)();
};

// Puts two sound entries before the damaged one, so a case can check what was already written when
// reading fails.
Bytes TwoGoodThen(TestEntry damaged) {
    return MakeTestArchive(
        {Stored("one.txt", {'1'}), Encoded("two.txt", corpus::Text(200)), damaged});
}

const DamageCase kDamages[] = {
    {"header without end record",
     [] {
         Bytes image = MakeTestArchive({Stored("one.txt", {'1'})});
         image.resize(image.size() - 1 - 5);  // the data byte and part of the end record
         return image;
     }},
    {"name running past the end",
     [] {
         // A name with no terminating zero byte before the file ends.
         return Bytes{'a', 'b', 'c'};
     }},
    {"distance 0",
     [] {
         TestEntry e = Encoded("bad.txt", Bytes(10, 'x'));
         // The replaced block is a zero flag byte followed by zero bytes, giving the distance of 0
         // the case is named for.
         e.block = {0x00, 0x00, 0x00, 0, 0, 0, 0};
         return TwoGoodThen(e);
     }},
    {"token stream past the end",
     [] {
         TestEntry e = Encoded("bad.txt", corpus::Text(5000));
         // Half the encoded block is kept, so the tokens it describes run past the end of the
         // archive.
         e.block.resize(e.block.size() / 2);
         return TwoGoodThen(e);
     }},
    {"impossible content size",
     [] {
         TestEntry e = Encoded("bad.txt", {'q'});
         e.record.contentSize = 0x7FFFFFFF;
         return TwoGoodThen(e);
     }},
    {"negative stored size",
     [] {
         TestEntry e = Stored("bad.txt", {'q'});
         e.record.dataSize = -5;
         return TwoGoodThen(e);
     }},
};

class DamagedArchiveTest : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchiveTest, EndsAsAFailureKeepingEarlierEntries) {
    const Bytes image = GetParam().archive();
    const auto archive = writeArchive("d.pbo", image);
    EXPECT_FALSE(unpack(archive, temp.text())) << GetParam().what;
    // The damaged entry is never left on disk, and two.txt, where extraction gets that far, must
    // be whole.
    EXPECT_FALSE(PathExists(temp.text("d\\bad.txt")));
    if (PathExists(temp.text("d\\two.txt"))) {
        EXPECT_EQ(ReadFileBytes(temp.text("d\\two.txt")), corpus::Text(200));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchiveTest, ::testing::ValuesIn(kDamages),
                         [](const auto& test) { return CaseName(test.param.what); });

TEST_F(ExtractTest, DamageAfterTwoEntriesKeepsBoth) {
    TestEntry e = Encoded("bad.txt", Bytes(10, 'x'));
    e.block = {0x00, 0x00, 0x00, 0, 0, 0, 0};
    const auto archive = writeArchive("d.pbo", TwoGoodThen(e));
    EXPECT_FALSE(unpack(archive, temp.text()));
    EXPECT_EQ(ReadFileBytes(temp.text("d\\one.txt")), Bytes{'1'});
    EXPECT_EQ(ReadFileBytes(temp.text("d\\two.txt")), corpus::Text(200));
}

TEST_F(ExtractTest, MoreThan9999EntriesAreAllWritten) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 10'050; ++i)
        entries.push_back(Stored(std::to_string(i), {}));
    entries.push_back(Stored("last.txt", {'L'}));
    const auto archive = writeArchive("many.pbo", MakeTestArchive(entries));
    ASSERT_TRUE(unpack(archive, temp.text()));
    EXPECT_TRUE(PathExists(temp.text("many\\10049")));
    EXPECT_EQ(ReadFileBytes(temp.text("many\\last.txt")), Bytes{'L'});
}

TEST_F(ExtractTest, StampOutsideDosYearsKeepsTheWriteTime) {
    // The third argument gives the entry a time stamp of 0, which DOS dates, starting in 1980,
    // cannot hold.
    const auto archive = writeArchive("z.pbo", MakeTestArchive({Stored("zero.txt", {'0'}, 0)}));
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    ASSERT_TRUE(unpack(archive, temp.text()));
    const std::int64_t written = FileTimeToUnix(LastWriteTime(temp.text("z\\zero.txt")));
    // The write time must then be no older than the start of unpack, less 5 seconds for clock
    // granularity and for FileTimeToUnix truncating.
    EXPECT_GE(written, FileTimeToUnix(before) - 5);
}

}  // namespace
}  // namespace kvr::test
