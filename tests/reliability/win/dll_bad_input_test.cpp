// The bad-input matrix through _DecompressPbo, as the patcher calls it: hostile
// entry names beside a sentinel folder, and every damaged archive of the table,
// each call bounded in time and every message box captured.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bad_archives.h"
#include "case_watchdog.h"
#include "win32/unique_handle.h"
#include "worker_fixture.h"

namespace reliability {
namespace {

using kvr::test::PathExists;
using kvr::test::ReadFileBytes;
using kvr::test::WriteFileBytes;
using kvr::test::WriteTreeFile;

// Relative paths of everything under `root`, folders with a trailing "\".
void ListTree(const std::string& root, const std::string& prefix, std::set<std::string>& out) {
    WIN32_FIND_DATAA item;
    const win32::FindHandle find(FindFirstFileA((root + "\\" + prefix + "*").c_str(), &item));
    if (!find)
        return;
    do {
        const std::string name = item.cFileName;
        if (name == "." || name == "..")
            continue;
        if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(prefix + name + "\\");
            ListTree(root, prefix + name + "\\", out);
        } else {
            out.insert(prefix + name);
        }
    } while (FindNextFileA(find.get(), &item));
}

// The test folder holds the archive, a sentinel folder, the working folder of the
// process and the destination; the extraction folder is out\case.
class DecompressBadInput : public kvr::test::WorkerTest {
  protected:
    void SetUp() override {
        WorkerTest::SetUp();
        WriteTreeFile(temp.text(), "sentinel\\keep.txt", {'k'});
        kvr::test::MakeFolders(temp.text("cwd"));
        GetCurrentDirectoryA(MAX_PATH, savedCwd_);
        SetCurrentDirectoryA((temp.text("cwd")).c_str());
    }
    void TearDown() override { SetCurrentDirectoryA(savedCwd_); }

    bool unpackImage(const Bytes& image) {
        WriteFileBytes(temp.text("case.pbo"), image);
        return unpack(temp.text("case.pbo"), temp.text("out"));
    }

    std::set<std::string> inside() const {
        std::set<std::string> found;
        ListTree(temp.text("out\\case"), "", found);
        return found;
    }
    // Everything under the test folder but the extraction folder's contents.
    std::set<std::string> around() const {
        std::set<std::string> found;
        ListTree(temp.text(), "", found);
        std::erase_if(found, [](const std::string& p) { return p.starts_with("out\\case\\"); });
        found.insert("out\\");
        found.insert("out\\case\\");  // absent when the archive is refused early
        return found;
    }

    const std::set<std::string> expectedAround_ = {
        "case.pbo", "cwd\\", "out\\", "out\\case\\", "sentinel\\", "sentinel\\keep.txt"};
    char savedCwd_[MAX_PATH] = {};
};

TEST_F(DecompressBadInput, HostileNamesAreSkippedAndTheGoodEntryIsWritten) {
    CaseWatchdog watchdog(std::chrono::seconds(60));
    for (const bool stored : {false, true}) {
        for (const auto& c : HostileNameCases()) {
            const std::string label = c.label + (stored ? " stored" : " compressed");
            SCOPED_TRACE(label);
            watchdog.arm(label);
            EXPECT_TRUE(unpackImage(ArchiveWithHostileName(c.name, stored)));
            watchdog.disarm();
            EXPECT_EQ(ReadFileBytes(temp.text("out\\case\\good\\after.txt")), GoodContents());
            EXPECT_EQ(inside(), (std::set<std::string>{"good\\", "good\\after.txt"}));
            EXPECT_EQ(around(), expectedAround_);
            // Where a rooted or drive-relative name would have landed.
            EXPECT_FALSE(PathExists("\\x"));
            EXPECT_FALSE(PathExists("C:x"));
            EXPECT_FALSE(PathExists("C:\\x"));
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DecompressBadInput, TheLaterOfTwoEntriesOfOneNameWins) {
    EXPECT_TRUE(
        unpackImage(ArchiveWithDuplicateName("same.txt", {'o', 'l', 'd'}, {'n', 'e', 'w', '!'})));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\case\\same.txt")), (Bytes{'n', 'e', 'w', '!'}));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\case\\good\\after.txt")), GoodContents());
}

TEST_F(DecompressBadInput, AnEmptyNameEndsTheHeader) {
    EXPECT_TRUE(unpackImage(ArchiveWithEmptyNameFirst()));
    EXPECT_TRUE(inside().empty());
    EXPECT_EQ(around(), expectedAround_);
}

// A 255-byte file name under the extraction folder is past MAX_PATH here, so the
// file cannot be created: the call ends false, with nothing outside the folder.
TEST_F(DecompressBadInput, ANameOver255BytesStaysInsideTheFolder) {
    for (const std::size_t length : {256u, 300u, 1000u}) {
        SCOPED_TRACE(length);
        // Cut to 255 bytes the name still makes a path Windows cannot hold: it is
        // skipped and the extraction goes on with the good entry after it.
        EXPECT_TRUE(unpackImage(ArchiveWithLongName(length)));
        EXPECT_TRUE(PathExists(temp.text("out\\case\\good\\after.txt")));
        EXPECT_EQ(around(), expectedAround_);
    }
}

TEST_F(DecompressBadInput, EveryDamagedArchiveEndsCleanly) {
    CaseWatchdog watchdog(std::chrono::seconds(60));
    struct Tally {
        int cases = 0, returnedTrue = 0, boxes = 0;
    };
    std::map<std::string, Tally> tally;
    std::size_t boxesBefore = 0;
    for (const auto& a : AllDamagedArchives()) {
        const std::string label = std::string(KindName(a.kind)) + " " + a.label;
        SCOPED_TRACE(label);
        watchdog.arm(label);
        const bool result = unpackImage(a.image);
        watchdog.disarm();
        Tally& t = tally[KindName(a.kind)];
        ++t.cases;
        t.returnedTrue += result;
        for (std::size_t i = boxesBefore; i < boxes.boxes().size(); ++i) {
            ++t.boxes;
            EXPECT_TRUE(
                boxes.boxes()[i].text.starts_with("CRC is not matched. File is corrupted: "))
                << boxes.boxes()[i].text;
        }
        boxesBefore = boxes.boxes().size();
        EXPECT_EQ(around(), expectedAround_);
    }
    for (const auto& [kind, t] : tally)
        std::printf("%-14s %5d cases, %5d returned true, %5d checksum boxes captured\n",
                    kind.c_str(), t.cases, t.returnedTrue, t.boxes);
}

}  // namespace
}  // namespace reliability
