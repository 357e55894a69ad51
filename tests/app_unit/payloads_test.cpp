#include "payloads.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "shell_temp_tree.h"
#include "unique_handle.h"

namespace {

using namespace patcher;

class ExtractRowsTest : public ::testing::Test {
  protected:
    TempTree tree_;
    const ManifestRoots roots_{tree_.Root() + "\\", tree_.Root()};
};

const std::array<ManifestRow, 3> kRows = {{
    {"RCDATA1", "TESTPAYLOAD1", ManifestRoot::TemporaryRoot,
     "extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs"},
    {"RCDATA1", "TESTPAYLOAD2", ManifestRoot::TemporaryRoot, "extract\\WRMKORV1\\data\\b.paa"},
    {"RCDATA1", "TESTPAYLOAD3", ManifestRoot::TemporaryRoot, "extract\\WRMKORV5\\c.cpp"},
}};

TEST_F(ExtractRowsTest, WritesEveryRowCreatingFoldersLevelByLevel) {
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")),
              "first payload\n");
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMKORV1\\data\\b.paa")), "second\n");
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMKORV5\\c.cpp")),
              "third payload, the last row\n");
    // A second extraction over the first one's leftovers gives the same files.
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMKORV1\\data\\b.paa")), "second\n");
}

TEST_F(ExtractRowsTest, ALargerExistingFileEndsWithExactlyThePayload) {
    tree_.Write("extract\\WRMKORV1\\data\\b.paa", std::string(5000, 'x'));
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMKORV1\\data\\b.paa")), "second\n");
}

TEST_F(ExtractRowsTest, ALockedDestinationStopsAtItsRow) {
    tree_.Write("extract\\WRMKORV1\\data\\b.paa", "held open");
    win32::FileHandle held(CreateFileA(tree_.Path("extract\\WRMKORV1\\data\\b.paa").c_str(),
                                       GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const bool extracted = ExtractRows(kRows, roots_);
    held.reset();

    EXPECT_FALSE(extracted);
    EXPECT_TRUE(FileExists(tree_.Path("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")));
    EXPECT_EQ(ReadFileText(tree_.Path("extract\\WRMKORV1\\data\\b.paa")), "held open");
    EXPECT_FALSE(FileExists(tree_.Path("extract\\WRMKORV5\\c.cpp")));
}

TEST_F(ExtractRowsTest, MissingResourceFailsWithoutWriting) {
    const std::array<ManifestRow, 1> missing = {
        {{"RCDATA1", "NOSUCHPAYLOAD", ManifestRoot::TemporaryRoot, "extract\\WRMKORV2\\x.sqs"}}};
    EXPECT_FALSE(ExtractRows(missing, roots_));
    EXPECT_FALSE(FileExists(tree_.Path("extract\\WRMKORV2\\x.sqs")));
}

// The patch's own time on every file, also on one an earlier run left behind.
TEST_F(ExtractRowsTest, GivesEveryFileTheTimeGiven) {
    tree_.Write("extract\\WRMKORV1\\data\\b.paa", "left by an earlier run");
    constexpr std::int64_t kTime = 1700000000;  // 2023-11-14 22:13:20 UTC
    ASSERT_TRUE(ExtractRows(kRows, roots_, kTime));
    for (const ManifestRow& row : kRows) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::string path = roots_.temporaryRoot + row.relativePath;
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
        const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                    data.ftLastWriteTime.dwLowDateTime;
        EXPECT_EQ(ticks, static_cast<std::uint64_t>((kTime + 11644473600) * 10000000)) << path;
    }
}

TEST(SaveResourceToFile, LooksUpTheNameWithoutRegardToLetterCase) {
    TempTree tree;
    const std::string path = tree.Path("library.dll");
    ASSERT_TRUE(SaveResourceToFile("DLL", "testlibrary", path.c_str()));
    EXPECT_EQ(ReadFileText(path), "MZ not really a library\n");
}

}  // namespace
