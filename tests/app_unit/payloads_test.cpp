#include "app/payloads.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text_files.h"
#include "win/time_stamps.h"
#include "win32/unique_handle.h"
#include "wine_links.h"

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

const std::array<ManifestRow, 1> kLibraryRow = {
    {{"DLL", "TESTLIBRARY", ManifestRoot::SystemFolder, "\\kvr_ex.dll"}}};
constexpr const char* kLibraryBytes = "MZ not really a library\n";

// The names of the files at the top of `tree`.
std::vector<std::string> FileNames(const TempFolder& tree) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const win32::FindHandle listing(FindFirstFileA(tree.text("*").c_str(), &found));
    if (listing.valid())
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        while (FindNextFileA(listing.get(), &found));
    return names;
}

TEST_F(ExtractRowsTest, WritesEveryRowCreatingFoldersLevelByLevel) {
    ASSERT_TRUE(ExtractRows(kRows, roots_));
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")),
              "first payload\n");
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV1\\data\\b.paa")), "second\n");
    EXPECT_EQ(ReadFileText(tree_.text("extract\\WRMKORV5\\c.cpp")),
              "third payload, the last row\n");
}

TEST_F(ExtractRowsTest, NoRootNoRows) {
    EXPECT_FALSE(ExtractRows(kRows, {"", tree_.text()}));
    EXPECT_FALSE(ExtractRows(kRows, {tree_.text("missing\\"), tree_.text()}));
}

// Whatever stands at a payload's name (the working folder is the run's own, so
// anything there was not made by the run) makes its row fail: nothing is written
// over it or through it, the rows before it stay written and the rows after it are
// not written.
struct PlantedCase {
    const char* what;
    // Plants it at `destination`; `victim` is a file outside the tree.
    std::function<bool(const std::string& destination, const std::string& victim)> plant;
};

const PlantedCase kPlantedCases[] = {
    {"a larger file an earlier run left",
     [](const std::string& destination, const std::string&) {
         HANDLE file = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         const std::string bytes(5000, 'x');
         DWORD written = 0;
         const bool ok =
             file != INVALID_HANDLE_VALUE && WriteFile(file, bytes.data(), 5000, &written, nullptr);
         CloseHandle(file);
         return ok;
     }},
    {"a hard link to a file elsewhere",
     [](const std::string& destination, const std::string& victim) {
         return CreateHardLinkA(destination.c_str(), victim.c_str(), nullptr) != 0;
     }},
    {"a symbolic link to a file elsewhere",
     [](const std::string& destination, const std::string& victim) {
         return support::MakeUnixLink(victim, destination);
     }},
};

TEST_F(ExtractRowsTest, NothingIsWrittenOverOrThroughWhatStandsAtAPayloadsName) {
    for (const PlantedCase& planted : kPlantedCases) {
        SCOPED_TRACE(planted.what);
        TempFolder tree;
        TempFolder elsewhere;
        WriteTextFile(elsewhere, "victim.txt", "the victim's bytes");
        const std::string victim = elsewhere.text("victim.txt");
        CreateDirectoryA(tree.text("extract").c_str(), nullptr);
        CreateDirectoryA(tree.text("extract\\WRMKORV1").c_str(), nullptr);
        CreateDirectoryA(tree.text("extract\\WRMKORV1\\data").c_str(), nullptr);
        const std::string destination = tree.text("extract\\WRMKORV1\\data\\b.paa");
        if (!planted.plant(destination, victim)) {
            // Symbolic links are made from the Unix side: Wine only.
            ADD_FAILURE() << "could not plant " << planted.what;
            continue;
        }

        EXPECT_FALSE(ExtractRows(kRows, {tree.text() + "\\", tree.text()}));
        EXPECT_EQ(ReadFileText(victim), "the victim's bytes");
        EXPECT_EQ(ReadFileText(tree.text("extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs")),
                  "first payload\n");
        EXPECT_FALSE(FileExists(tree.text("extract\\WRMKORV5\\c.cpp")));
    }
}

TEST_F(ExtractRowsTest, ALinkWhereAFolderGoesIsNotWrittenThrough) {
    TempFolder elsewhere;
    WriteTextFile(elsewhere, "keep.txt", "kept");
    WriteTextFile(tree_, "extract\\WRMKORV1\\placeholder", "");
    ASSERT_TRUE(support::MakeUnixLink(elsewhere.text(), tree_.text("extract\\WRMKORV1\\data")));

    EXPECT_FALSE(ExtractRows(kRows, roots_));
    EXPECT_FALSE(FileExists(elsewhere.text("b.paa")));
    EXPECT_EQ(ReadFileText(elsewhere.text("keep.txt")), "kept");
    EXPECT_FALSE(FileExists(tree_.text("extract\\WRMKORV5\\c.cpp")));
}

TEST_F(ExtractRowsTest, ALinkAsTheRootIsRefused) {
    TempFolder elsewhere;
    const std::string root = tree_.text("root");
    ASSERT_TRUE(support::MakeUnixLink(elsewhere.text(), root));
    EXPECT_FALSE(ExtractRows(kRows, {root + "\\", tree_.text()}));
    EXPECT_FALSE(FileExists(elsewhere.text("extract")));
}

// The library in the system folder is rewritten by every run: it takes the place of
// whatever has its name, without writing through it, and leaves nothing else.
TEST_F(ExtractRowsTest, TheLibraryReplacesTheNameNotWhatItLeadsTo) {
    for (const PlantedCase& earlier : kPlantedCases) {
        SCOPED_TRACE(earlier.what);
        TempFolder system;
        TempFolder elsewhere;
        WriteTextFile(elsewhere, "victim.txt", "the victim's bytes");
        const std::string library = system.text("kvr_ex.dll");
        ASSERT_TRUE(earlier.plant(library, elsewhere.text("victim.txt")));

        ASSERT_TRUE(ExtractRows(kLibraryRow, {"", system.text()}));
        EXPECT_EQ(ReadFileText(library), kLibraryBytes);
        EXPECT_EQ(ReadFileText(elsewhere.text("victim.txt")), "the victim's bytes");
        EXPECT_EQ(FileNames(system), std::vector<std::string>{"kvr_ex.dll"});
    }
}

// A library another program holds open cannot be replaced: the row fails, the
// earlier copy stays as it was and no fresh copy is left beside it.
TEST_F(ExtractRowsTest, ALibraryHeldOpenFailsItsRow) {
    WriteTextFile(tree_, "kvr_ex.dll", "held open");
    win32::FileHandle held(CreateFileA(tree_.text("kvr_ex.dll").c_str(),
                                       GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const bool extracted = ExtractRows(kLibraryRow, {"", tree_.text()});
    held.reset();

    EXPECT_FALSE(extracted);
    EXPECT_EQ(ReadFileText(tree_.text("kvr_ex.dll")), "held open");
    EXPECT_EQ(FileNames(tree_), std::vector<std::string>{"kvr_ex.dll"});
}

TEST_F(ExtractRowsTest, MissingResourceFailsWithoutWriting) {
    const std::array<ManifestRow, 1> missing = {
        {{"RCDATA1", "NOSUCHPAYLOAD", ManifestRoot::TemporaryRoot, "extract\\WRMKORV2\\x.sqs"}}};
    EXPECT_FALSE(ExtractRows(missing, roots_));
    EXPECT_FALSE(FileExists(tree_.text("extract\\WRMKORV2\\x.sqs")));
}

// The patch's own time on every file, the library's included, as the stamp the
// library's packers read from it: the same in every zone, daylight saving in effect
// or not (the tests run again under other zones), and a second that the packers'
// doubles would round down (odd stamps, stamps on a whole minute) included.
TEST(ExtractRowsStamps, GivesEveryFileTheStampGiven) {
    constexpr std::int64_t kStamps[] = {
        1700000000,  // 2023-11-14 22:13:20 UTC
        1700000001, 1120737600, 1120737601, 315619200 /* 1980-01-02 */, 2000000000, 2147483647};
    TempFolder system;
    for (const std::int64_t stamp : kStamps) {
        TempFolder tree;
        const ManifestRoots roots{tree.text() + "\\", system.text()};
        ASSERT_TRUE(ExtractRows(kRows, roots, stamp));
        ASSERT_TRUE(ExtractRows(kLibraryRow, roots, stamp));
        for (const std::string& path :
             {roots.temporaryRoot + kRows[0].relativePath,
              roots.temporaryRoot + kRows[2].relativePath, system.text("kvr_ex.dll")}) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
            const double days = kvr::FileTimeToDays(data.ftLastWriteTime, kvr::ZoneBias());
            EXPECT_EQ(kvr::DaysToTimeStamp(days), stamp) << path;
        }
    }
}

TEST(SaveResourceToFile, LooksUpTheNameWithoutRegardToLetterCase) {
    TempFolder tree;
    ASSERT_TRUE(
        SaveResourceToFile("DLL", "testlibrary", tree.text(), "\\library.dll", Existing::Refuse));
    EXPECT_EQ(ReadFileText(tree.text("library.dll")), kLibraryBytes);
}

}  // namespace
