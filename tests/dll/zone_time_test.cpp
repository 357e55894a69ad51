// Time stamps as the workers compute them, in whatever zone the process runs in.
// CTest runs these tests once with TZ=UTC and once in a zone whose daylight
// saving is in effect in December; the expectations follow from what
// GetTimeZoneInformation reports now.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "corpus.h"
#include "win/source_folder_scan.h"
#include "win/time_stamps.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
namespace {

constexpr std::int64_t kExampleUtc = 1120737600;  // 2005-07-07 12:00:00 UTC

// How far the format's stamps run ahead of UTC right now: the daylight bias while
// daylight saving is in effect, nothing otherwise.
std::int64_t DaylightShiftSeconds() {
    TIME_ZONE_INFORMATION zone;
    // DaylightBias is in minutes and is negative when clocks go forward, so a bias of -60 gives a
    // 3600-second shift. Any return other than TIME_ZONE_ID_DAYLIGHT gives 0.
    return GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT ? -zone.DaylightBias * 60LL : 0;
}

class ZoneTimeTest : public WorkerTest {};

TEST_F(ZoneTimeTest, ReportsTheZoneItRunsIn) {
    TIME_ZONE_INFORMATION zone;
    const DWORD id = GetTimeZoneInformation(&zone);
    const char* tz = getenv("TZ");
    // Records TZ, the bias and the daylight state in the test's output for each run.
    RecordProperty("TZ", tz ? tz : "");
    RecordProperty("Bias", static_cast<int>(zone.Bias));
    RecordProperty("Daylight", id == TIME_ZONE_ID_DAYLIGHT ? "yes" : "no");
    // An unset TZ is treated like UTC, so no expectation is made.
    if (tz && std::string(tz) != "UTC") {
        EXPECT_EQ(id, static_cast<DWORD>(TIME_ZONE_ID_DAYLIGHT))
            << "the second zone should be in daylight saving";
        EXPECT_NE(zone.Bias, 0);
    }
}

TEST_F(ZoneTimeTest, ScanStampOfTheExampleFile) {
    WriteTreeFile(temp.text(), "src\\f.txt", {'f'});
    SetLastWrite(temp.text("src\\f.txt"), UnixToFileTime(kExampleUtc, 750));
    // Passes the workers' own zone bias to the scan.
    const std::vector<SourceFile> files = ListSourceFiles(temp.text("src"), ZoneBias());
    ASSERT_EQ(files.size(), 1u);
    // With a 3600-second shift, the scan must report 1120741200. In UTC it must report 1120737600.
    EXPECT_EQ(files[0].timeStamp, kExampleUtc + DaylightShiftSeconds());
}

TEST_F(ZoneTimeTest, UnpackedTimeOfTheExampleStamp) {
    WriteFileBytes(
        temp.text("t.pbo"),
        MakeTestArchive({Stored("f.txt", {'f'}, static_cast<std::int32_t>(kExampleUtc))}));
    ASSERT_TRUE(unpack(temp.text("t.pbo"), temp.text()));
    // Unpacking subtracts the shift, so with 3600 seconds the file's time is 1120734000. The
    // archive unpacks into a folder "t", named after it.
    EXPECT_EQ(FileTimeToUnix(LastWriteTime(temp.text("t\\f.txt"))),
              kExampleUtc - DaylightShiftSeconds());
}

// A file to create: its path below the root, its contents, its attributes (0 for none) and its
// last-write time in Unix seconds.
struct TreeFile {
    std::string name;
    Bytes content;
    DWORD attributes;
    std::int64_t time;
};

std::vector<TreeFile> GeneratedTree() {
    // Covers nested folders, spaces, an empty file, hidden, read-only and system files, and names
    // with bytes above 0x7F.
    return {
        {"top.txt", corpus::Text(9000, 1), 0, 1500000000},
        {"with space\\inner file.txt", corpus::BinaryLike(4000, 2), 0, 1300000001},
        {"deep\\er\\and\\deeper\\leaf.bin", corpus::Mixed(20000, 3), 0, 1400000123},
        {"deep\\empty.txt", {}, 0, 1200000000},
        {"flags\\hidden.txt", corpus::Text(50, 4), FILE_ATTRIBUTE_HIDDEN, 1000000000},
        {"flags\\readonly.txt", corpus::Text(60, 5), FILE_ATTRIBUTE_READONLY, 1000000002},
        {"flags\\system.sys", corpus::Random(70, 6), FILE_ATTRIBUTE_SYSTEM, 1000000004},
        {"caf\xE9 \xC4\xF6\\na\xEFve \xA3.txt", corpus::Text(300, 7), 0, 1600000000},
    };
}

void WriteTree(const std::string& root, const std::vector<TreeFile>& tree) {
    for (const auto& f : tree) {
        WriteTreeFile(root, f.name, f.content);
        SetLastWrite(root + "\\" + f.name, UnixToFileTime(f.time, 750));
        // Attributes are set last, so a read-only attribute is not yet in place when the content
        // and time are written.
        if (f.attributes)
            SetFileAttributesA((root + "\\" + f.name).c_str(), f.attributes);
    }
    // Adds an empty folder alongside the files. The loop below checks files only.
    MakeFolders(root + "\\empty folder");
}

class RoundTripTest : public WorkerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTripTest, ContentsAndTimesComeBack) {
    const auto tree = GeneratedTree();
    WriteTree(temp.text("src"), tree);
    MakeFolders(temp.text("packed"));
    // The export named by the parameter writes src.pbo, named after the source folder, into
    // packed.
    ASSERT_TRUE(call(GetParam(), temp.text("src"), temp.text("packed")));
    ASSERT_TRUE(unpack(temp.text("packed\\src.pbo"), temp.text("unpacked")));
    // Neither the pack nor the unpack may have raised a message box.
    EXPECT_TRUE(boxes.boxes().empty());
    for (const auto& f : tree) {
        const std::string path = temp.text("unpacked\\src\\" + f.name);
        EXPECT_EQ(ReadFileBytes(path), f.content) << f.name;
        // Each time must come back within 2 seconds of the one set.
        EXPECT_NEAR(static_cast<double>(FileTimeToUnix(LastWriteTime(path))),
                    static_cast<double>(f.time), 2.0)
            << f.name;
    }
}

// Runs once with each packer export, and CaseName gives each run its name.
INSTANTIATE_TEST_SUITE_P(BothPackers, RoundTripTest, ::testing::Values("_CompressPbo", "_PackPbo"),
                         [](const auto& test) { return CaseName(test.param); });

}  // namespace
}  // namespace kvr::test
