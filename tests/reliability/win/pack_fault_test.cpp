// Faults from outside while _CompressPbo replaces the user's archive: the archive
// held open by someone else, a read-only destination or archive, and source files
// that vanish or grow while the pack is under way (raced through the library's own
// message pump: a thread timer fires inside the call). After each, the user's
// archive is intact under its own name or, when the pack succeeded, under ".bak".
// Injected write failures (a full disk) are in tests/dll/pack_failure_test.cpp.

#include <gtest/gtest.h>

#include "corpus.h"
#include "win32/unique_handle.h"
#include "worker_fixture.h"

namespace reliability {
namespace {

using kvr::test::Bytes;
using kvr::test::PathExists;
using kvr::test::ReadFileBytes;
using kvr::test::WriteTreeFile;

const Bytes kUserArchive = {'u', 's', 'e', 'r', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};

class PackFault : public kvr::test::WorkerTest {
  protected:
    void SetUp() override {
        WorkerTest::SetUp();
        // Large enough that encoding one file outlasts the race timer and the progress
        // pump's interval together, however fast the encoder.
        WriteTreeFile(temp.text(), "src\\first.bin", support::corpus::Text(4'000'000, 1));
        WriteTreeFile(temp.text(), "src\\second.bin", support::corpus::Text(4'000'000, 2));
        WriteTreeFile(temp.text(), "out\\src.pbo", kUserArchive);
    }
    std::string archive() const { return temp.text("out\\src.pbo"); }
    std::string backup() const { return temp.text("out\\src.pbo.bak"); }

    // The user's content is the archive, or the backup beside a finished new archive.
    void expectUserArchiveKept(bool packed) {
        if (packed) {
            EXPECT_EQ(ReadFileBytes(backup()), kUserArchive);
            EXPECT_NE(ReadFileBytes(archive()), kUserArchive);
        } else {
            EXPECT_EQ(ReadFileBytes(archive()), kUserArchive);
        }
    }
};

TEST_F(PackFault, AnArchiveHeldOpenWithoutSharingIsLeftAsItWas) {
    win32::FileHandle holder(CreateFileA(archive().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(compress(temp.text("src"), temp.text("out")));
    holder.reset();
    expectUserArchiveKept(false);
    EXPECT_FALSE(PathExists(backup()));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, kvr::test::kCaption);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Cann't create file: \r\n" + archive() + "\r\nFile can be opened by other process.");
}

// Write sharing only: the archive can be neither renamed nor truncated.
TEST_F(PackFault, AnArchiveHeldOpenForWritingIsLeftAsItWas) {
    win32::FileHandle holder(CreateFileA(archive().c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    const bool packed = compress(temp.text("src"), temp.text("out"));
    holder.reset();
    expectUserArchiveKept(packed);
    EXPECT_EQ(boxes.boxes().size(), packed ? 0u : 1u);
}

TEST_F(PackFault, AReadOnlyArchiveOrDestinationKeepsTheUserArchive) {
    struct Case {
        const char* what;
        bool archiveReadOnly;
        bool folderReadOnly;
    };
    for (const Case c :
         {Case{"read-only archive", true, false}, Case{"read-only destination folder", false, true},
          Case{"both", true, true}}) {
        SCOPED_TRACE(c.what);
        DeleteFileA(backup().c_str());
        SetFileAttributesA(archive().c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(archive().c_str());
        WriteTreeFile(temp.text(), "out\\src.pbo", kUserArchive);
        if (c.archiveReadOnly)
            SetFileAttributesA(archive().c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.folderReadOnly)
            SetFileAttributesA((temp.text("out")).c_str(), FILE_ATTRIBUTE_READONLY);
        const std::size_t boxesBefore = boxes.boxes().size();
        const bool packed = compress(temp.text("src"), temp.text("out"));
        SetFileAttributesA((temp.text("out")).c_str(), FILE_ATTRIBUTE_DIRECTORY);
        SetFileAttributesA(backup().c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(archive().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::printf("%s: pack %s\n", c.what, packed ? "succeeded" : "failed");
        expectUserArchiveKept(packed);
        EXPECT_EQ(boxes.boxes().size() - boxesBefore, packed ? 0u : 1u);
    }
}

// What the timer does when it first fires inside the call: to the source files, or
// to the archive's own name (a folder made there).
enum class Mischief { Delete, Grow, TakeArchiveName };

struct RaceCase {
    const char* what;
    Mischief mischief;
    const char* reason;  // in the box
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.what;
}

// A thread timer's procedure gets no context but its id; the test's one racer is
// found through this pointer while the call runs.
struct Racer {
    std::string folder;
    Mischief mischief;
    std::string archive;
    bool fired = false;
};
Racer* g_racer = nullptr;

void CALLBACK OnRaceTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_racer || g_racer->fired)
        return;
    g_racer->fired = true;
    if (g_racer->mischief == Mischief::TakeArchiveName) {
        CreateDirectoryA(g_racer->archive.c_str(), nullptr);
        return;
    }
    // Both files: the one being encoded is already in memory, the other is not yet
    // loaded, whichever order the listing gave.
    for (const char* name : {"\\first.bin", "\\second.bin"}) {
        const std::string path = g_racer->folder + name;
        if (g_racer->mischief == Mischief::Delete) {
            DeleteFileA(path.c_str());
        } else {
            win32::FileHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
            DWORD written = 0;
            WriteFile(file.get(), "more", 4, &written, nullptr);
        }
    }
}

// Runs `pack` with the racer's timer armed; the timer fires from the progress pump
// while the pack runs. Returns what `pack` returned.
template <class Pack>
bool RaceWith(Racer& racer, Pack&& pack) {
    g_racer = &racer;
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, OnRaceTimer);
    EXPECT_NE(timer, 0u);
    const bool packed = pack();
    KillTimer(nullptr, timer);
    g_racer = nullptr;
    return packed;
}

class PackRace : public PackFault, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(PackRace, ASourceFileChangingMidPackFailsCleanly) {
    const RaceCase& c = GetParam();
    WriteTreeFile(temp.text(), "out\\src.pbo.bak", {'o', 'l', 'd'});
    Racer racer{temp.text("src"), c.mischief, {}};
    const bool packed =
        RaceWith(racer, [&] { return compress(temp.text("src"), temp.text("out")); });
    ASSERT_TRUE(racer.fired) << "the pack ended before the timer could fire";
    EXPECT_FALSE(packed);
    expectUserArchiveKept(false);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string& text = boxes.boxes()[0].text;
    EXPECT_TRUE(text.starts_with("Cannot pack file: \r\n" + temp.text() + "\\src\\")) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Mischief, PackRace,
                         ::testing::Values(RaceCase{"vanishes", Mischief::Delete,
                                                    "The file cannot be opened."},
                                           RaceCase{"grows", Mischief::Grow,
                                                    "The file changed after the folder was read."}),
                         [](const auto& p) { return std::string(p.param.what); });

// The finished archive cannot be renamed into place: it is removed, and the user's
// archive stays in ".bak" (its own name is taken by the folder).
TEST_F(PackFault, ANameTakenBeforeTheRenameLeavesTheUserArchiveAsBackup) {
    Racer racer{temp.text("src"), Mischief::TakeArchiveName, archive()};
    const bool packed =
        RaceWith(racer, [&] { return compress(temp.text("src"), temp.text("out")); });
    ASSERT_TRUE(racer.fired) << "the pack ended before the timer could fire";
    EXPECT_FALSE(packed);
    EXPECT_EQ(ReadFileBytes(backup()), kUserArchive);
    EXPECT_FALSE(PathExists(archive() + ".kv~"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot pack file: \r\n" + archive() +
                                         "\r\nThe new archive cannot take the archive's "
                                         "name.\r\nThe archive was not written.");
    RemoveDirectoryA(archive().c_str());
}

}  // namespace
}  // namespace reliability
