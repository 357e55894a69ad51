#include "app/payloads.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "text_files.h"
#include "win/time_stamps.h"
#include "win32/unique_handle.h"

namespace {

using namespace patcher;

class ExtractRowsTest : public ::testing::Test {
  protected:
    TempFolder tree_;
    const ManifestRoots roots_{tree_.text() + "\\", tree_.text()};
};

const std::array<ManifestRow, 3> kRows = {{
    {"RCDATA1", "TESTPAYLOAD1", ManifestRoot::TemporaryRoot,
     "extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs"},
    {"RCDATA1", "TESTPAYLOAD2", ManifestRoot::TemporaryRoot, "extract\\WRMKORV1\\data\\b.paa"},
    {"RCDATA1", "TESTPAYLOAD3", ManifestRoot::TemporaryRoot, "extract\\WRMKORV5\\c.cpp"},
}};

TEST_F(ExtractRowsTest, WritesEveryRowCreatingFoldersLevelByLevel) {
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")),
              "first payload\n");
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV1\\data\\b.paa")), "second\n");
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV5\\c.cpp")),
              "third payload, the last row\n");
    // A second extraction over the first one's leftovers gives the same files.
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV1\\data\\b.paa")), "second\n");
}

TEST_F(ExtractRowsTest, ALargerExistingFileEndsWithExactlyThePayload) {
    WriteTextFile(tree_, "extract\\WRMKORV1\\data\\b.paa", std::string(5000, 'x'));
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV1\\data\\b.paa")), "second\n");
}

TEST_F(ExtractRowsTest, ALockedDestinationStopsAtItsRow) {
    WriteTextFile(tree_, "extract\\WRMKORV1\\data\\b.paa", "held open");
    win32::FileHandle held(CreateFileA(tree_.text("extract\\WRMKORV1\\data\\b.paa").c_str(),
                                       GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const bool extracted = ExtractRows(kRows, roots_);
    held.reset();

    EXPECT_FALSE(extracted);
    EXPECT_TRUE(FileExists(tree_.text("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")));
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV1\\data\\b.paa")), "held open");
    EXPECT_FALSE(FileExists(tree_.text("extract\\WRMKORV5\\c.cpp")));
}

TEST_F(ExtractRowsTest, MissingResourceFailsWithoutWriting) {
    const std::array<ManifestRow, 1> missing = {
        {{"RCDATA1", "NOSUCHPAYLOAD", ManifestRoot::TemporaryRoot, "extract\\WRMKORV2\\x.sqs"}}};
    EXPECT_FALSE(ExtractRows(missing, roots_));
    EXPECT_FALSE(FileExists(tree_.text("extract\\WRMKORV2\\x.sqs")));
}

// The patch's own time on every file, also on one an earlier run left behind, as the
// stamp the library's packers read from it: the same in every zone, daylight saving
// in effect or not (the tests run again under other zones), and a second that the
// packers' doubles would round down (odd stamps, stamps on a whole minute) included.
TEST_F(ExtractRowsTest, GivesEveryFileTheStampGiven) {
    WriteTextFile(tree_, "extract\\WRMKORV1\\data\\b.paa", "left by an earlier run");
    constexpr std::int64_t kStamps[] = {
        1700000000,  // 2023-11-14 22:13:20 UTC
        1700000001, 1120737600, 1120737601, 315619200 /* 1980-01-02 */, 2000000000, 2147483647};
    for (const std::int64_t stamp : kStamps) {
        ASSERT_TRUE(ExtractRows(kRows, roots_, stamp));
        for (const ManifestRow& row : kRows) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            const std::string path = roots_.temporaryRoot + row.relativePath;
            ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
            const double days = kvr::FileTimeToDays(data.ftLastWriteTime, kvr::ZoneBias());
            EXPECT_EQ(kvr::DaysToTimeStamp(days), stamp) << path;
        }
    }
}

TEST(SaveResourceToFile, LooksUpTheNameWithoutRegardToLetterCase) {
    TempFolder tree;
    const std::string path = tree.text("library.dll");
    ASSERT_TRUE(SaveResourceToFile("DLL", "testlibrary", path.c_str()));
    EXPECT_EQ(ReadFileText(path), "MZ not really a library\n");
}

}  // namespace
