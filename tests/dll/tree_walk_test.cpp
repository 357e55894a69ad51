// The library's tree walks (the folder scan, the removal of an earlier extraction
// folder) and its extraction, against what a program of the same user can plant in
// the folders the elevated patcher works in: links to folders and to files, hard
// links to files elsewhere, and names the ANSI listing would turn into paths
// (fullwidth dots and backslashes, which best fit makes "..\"). Wine makes no links
// itself; the tests plant Unix symbolic links (support/wine_links.h), which Wine lists
// as folder reparse points (a link to a file it shows as that file, so a file link
// is caught only by where its handle leads), and hard links with CreateHardLinkA.
// Wine removes a link's target, not the link, whatever call is made on the link, so
// under Wine a planted link is left in place; the tests check what must never
// happen (a victim's file removed, changed, written or packed), not that the link
// itself went, which only real Windows shows. Junctions, which Wine cannot make, go
// the same way as folder links there.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "archive_builder.h"
#include "core/archive_format.h"
#include "file_helpers.h"
#include "win/archive_extractor.h"
#include "win/source_folder_scan.h"
#include "win/worker_file_system.h"
#include "win32/folder_listing.h"
#include "win32/tree_removal.h"
#include "win32/unique_handle.h"
#include "wine_links.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace {

using win32::ItemKind;

// `levels` times "．．＼", then `name`: best fit reads it as "..\..\name".
std::wstring FullwidthDecoy(int levels, const std::wstring& name) {
    std::wstring decoy;
    for (int i = 0; i < levels; ++i)
        decoy += L"\xFF0E\xFF0E\xFF3C";
    return decoy + name;
}

void WriteWideFile(const std::wstring& path, const Bytes& bytes) {
    const win32::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const win32::ListedItem& item : win32::ListFolder(folder).items)
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> EntryNames(const Bytes& archive) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(archive, header), core::HeaderStatus::Ok);
    std::vector<std::string> names;
    for (const core::EntryRecord& entry : header.entries)
        names.push_back(entry.name);
    return names;
}

TEST(KindOfItemTest, LinksAreNeverWalkedInto) {
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        DWORD attributes;
        ItemKind kind;
    } cases[] = {
        {kDir, ItemKind::Folder},
        {kDir | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE |
             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
         ItemKind::Folder},
        {kDir | kLink, ItemKind::Link},  // a junction or a folder's symbolic link
        {kDir | kLink | FILE_ATTRIBUTE_HIDDEN, ItemKind::Link},
        {kLink, ItemKind::Link},  // a file's symbolic link
        {FILE_ATTRIBUTE_ARCHIVE, ItemKind::File},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, ItemKind::File},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::KindOfItem(c.attributes), c.kind) << std::hex << c.attributes;
}

TEST(ExactItemNameTest, TakesOnlyNamesThatConvertExactlyAndNameOneItem) {
    ASSERT_EQ(GetACP(), 1252u) << "the cases are written for the Windows-1252 code page";
    const struct {
        const wchar_t* wide;
        const char* ansi;  // null: skipped
    } cases[] = {
        {L"a.txt", "a.txt"},
        {L"\xE9t\xE9.sqs", "\xE9t\xE9.sqs"},  // in the code page
        {L"..x", "..x"},
        {L"\xFF0E\xFF0E\xFF3C"
         L"x.dll",
         nullptr},                   // best fit: "..\x.dll"
        {L"\xFF0E\xFF0E", nullptr},  // best fit: ".."
        {L"a\xFF1A"
         L"b",
         nullptr},  // best fit: "a:b"
        {L"a\xFF0F"
         L"b",
         nullptr},                 // best fit: "a/b"
        {L"\x2024", nullptr},      // one dot leader, best fit "."
        {L"\x4E2D.txt", nullptr},  // not in the code page
        {L".", nullptr},
        {L"..", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = win32::ExactItemName(c.wide);
        if (c.ansi)
            EXPECT_EQ(name, std::optional<std::string>(c.ansi)) << c.ansi;
        else
            EXPECT_FALSE(name.has_value()) << *name;
    }
}

// Wine may or may not create directory links itself; when it can, the real walkers
// are checked against one.
bool MakeFolderLink(const std::string& link, const std::string& target) {
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        return false;
    const DWORD attributes = GetFileAttributesA(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(RemoveTreeTest, RemovesALinkButNotWhatItPointsTo) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "precious\\keep.txt", {'k'});
    WriteTreeFile(temp.text(), "doomed\\x.txt", {'x'});
    if (!MakeFolderLink(temp.text("doomed\\link"), temp.text("precious")))
        GTEST_SKIP() << "this Wine creates no directory links; PlantedLinkTest plants them";
    win32::RemoveTree(temp.text("doomed"));
    EXPECT_FALSE(PathExists(temp.text("doomed")));
    EXPECT_EQ(ReadFileBytes(temp.text("precious\\keep.txt")), Bytes{'k'});
}

TEST(RemoveTreeTest, RemovesEveryKindOfPlainItem) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "doomed\\a.txt", {'a'});
    WriteTreeFile(temp.text(), "doomed\\sub\\deeper\\b.txt", {'b'});
    WriteTreeFile(temp.text(), "doomed\\ro\\c.txt", {'c'});
    SetFileAttributesA((temp.text("doomed\\a.txt")).c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((temp.text("doomed\\ro")).c_str(),
                       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    // With the trailing separator too.
    win32::RemoveTree(temp.text("doomed\\"));
    EXPECT_FALSE(PathExists(temp.text("doomed")));
    win32::RemoveTree(temp.text("missing"));  // nothing there: nothing happens
}

TEST(FolderScanTest, DoesNotFollowFolderLinks) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "elsewhere\\far.txt", {'f'});
    WriteTreeFile(temp.text(), "src\\near.txt", {'n'});
    if (!MakeFolderLink(temp.text("src\\link"), temp.text("elsewhere")))
        GTEST_SKIP() << "this Wine creates no directory links; PlantedLinkTest plants them";
    const std::vector<SourceFile> files = ListSourceFiles(temp.text("src"), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "near.txt");
}

TEST(FolderScanTest, ListsEveryFileDepthFirstWithItsSize) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "src\\a.txt", Bytes(7, 'a'));
    WriteTreeFile(temp.text(), "src\\sub\\c.txt", Bytes(11, 'c'));
    WriteTreeFile(temp.text(), "src\\sub\\empty", {});
    MakeFolders(temp.text("src\\void"));
    SetFileAttributesA((temp.text("src\\sub\\c.txt")).c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // With and without the trailing separator.
    for (const std::string& folder : {temp.text("src"), temp.text("src\\")}) {
        const std::vector<SourceFile> files = ListSourceFiles(folder, 0);
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[0].name, "a.txt");
        EXPECT_EQ(files[0].size, 7u);
        EXPECT_EQ(files[1].name, "sub\\c.txt");
        EXPECT_EQ(files[1].size, 11u);
        EXPECT_EQ(files[2].name, "sub\\empty");
        EXPECT_EQ(files[2].size, 0u);
    }
}

// A victim beside the folders the library works in: a folder with a file, and two
// read-only files (the removal clears read-only bits of what it removes).
class PlantedLinkTest : public WorkerTest {
  protected:
    void SetUp() override {
        WorkerTest::SetUp();
        if (support::UnixPathOf(temp.text()).empty())
            GTEST_SKIP() << "links are planted from the Unix side, under Wine only";
        WriteTreeFile(temp.text(), "victim\\keep.txt", {'k'});
        WriteFileBytes(temp.text("victim.txt"), {'v'});
        WriteFileBytes(temp.text("victim2.txt"), {'w'});
    }
    void TearDown() override {
        // Before the folder's own removal, which would go through the links.
        support::RemoveUnixTree(temp.text());
    }

  public:
    void plantLink(const std::string& target, const std::string& link) {
        ASSERT_TRUE(support::MakeUnixLink(temp.text(target), temp.text(link))) << link;
    }
    void plantHardLink(const std::string& target, const std::string& link) {
        ASSERT_TRUE(
            CreateHardLinkA((temp.text(link)).c_str(), (temp.text(target)).c_str(), nullptr))
            << link;
    }
    void plantDecoy(const std::string& folder, const std::wstring& name) {
        const std::wstring path = win32::WidePath(temp.text(folder)) + L"\\" + name;
        WriteWideFile(path, {'d'});
        // Hidden, so that a removal sets its attributes first: through the best-fit
        // name that clears the victim's read-only bit and lets the delete go through.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    std::string tempPath() const { return temp.text(); }

  protected:
    void makeVictimsReadOnly() {
        SetFileAttributesA((temp.text("victim.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA((temp.text("victim2.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
    }

    void expectVictimsUntouched(bool readOnly = true) {
        EXPECT_EQ(Names(temp.text("victim")), std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(ReadFileBytes(temp.text("victim\\keep.txt")), Bytes{'k'});
        ASSERT_TRUE(PathExists(temp.text("victim.txt")));
        EXPECT_EQ(ReadFileBytes(temp.text("victim.txt")), Bytes{'v'});
        EXPECT_EQ(IsReadOnly(temp.text("victim.txt")), readOnly);
        ASSERT_TRUE(PathExists(temp.text("victim2.txt")));
        EXPECT_EQ(ReadFileBytes(temp.text("victim2.txt")), Bytes{'w'});
        EXPECT_EQ(IsReadOnly(temp.text("victim2.txt")), readOnly);
    }
};

struct PlantCase {
    const char* what;
    std::function<void(PlantedLinkTest&)> plant;
};

// The library removes an earlier extraction folder before it unpacks into it.
class EarlierFolderTest : public PlantedLinkTest,
                          public ::testing::WithParamInterface<PlantCase> {};

TEST_P(EarlierFolderTest, IsRemovedWithoutTouchingWhatItsLinksLeadTo) {
    WriteFileBytes(temp.text("x.pbo"),
                   MakeTestArchive({Stored("a.txt", {'a'}), Stored("sub\\b.txt", {'b'}),
                                    Stored("c.txt", {'c'})}));
    WriteTreeFile(temp.text(), "out\\x\\old.txt", {'o'});
    WriteTreeFile(temp.text(), "out\\x\\deep\\old.txt", {'o'});
    GetParam().plant(*this);
    makeVictimsReadOnly();
    unpack(temp.text("x.pbo"), temp.text("out"));
    expectVictimsUntouched();
    EXPECT_FALSE(PathExists(temp.text("out\\x\\old.txt")));
    EXPECT_FALSE(PathExists(temp.text("out\\x\\deep\\old.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Plants, EarlierFolderTest,
    ::testing::Values(
        PlantCase{"folder link",
                  [](PlantedLinkTest& p) { p.plantLink("victim", "out\\x\\linked"); }},
        PlantCase{"folder link deeper",
                  [](PlantedLinkTest& p) { p.plantLink("victim", "out\\x\\deep\\linked"); }},
        PlantCase{"folder link in an entry's place",
                  [](PlantedLinkTest& p) { p.plantLink("victim", "out\\x\\sub"); }},
        PlantCase{"file link",
                  [](PlantedLinkTest& p) { p.plantLink("victim.txt", "out\\x\\linked.txt"); }},
        PlantCase{"file link in an entry's place",
                  [](PlantedLinkTest& p) { p.plantLink("victim.txt", "out\\x\\c.txt"); }},
        PlantCase{"hard link",
                  [](PlantedLinkTest& p) { p.plantHardLink("victim.txt", "out\\x\\hard.txt"); }},
        PlantCase{"hard link in an entry's place",
                  [](PlantedLinkTest& p) { p.plantHardLink("victim2.txt", "out\\x\\a.txt"); }},
        PlantCase{
            "fullwidth decoy",
            [](PlantedLinkTest& p) { p.plantDecoy("out\\x", FullwidthDecoy(2, L"victim.txt")); }},
        PlantCase{"fullwidth decoy deeper",
                  [](PlantedLinkTest& p) {
                      p.plantDecoy("out\\x\\deep", FullwidthDecoy(3, L"victim2.txt"));
                  }},
        PlantCase{"the extraction folder a link",
                  [](PlantedLinkTest& p) {
                      support::RemoveTree(p.tempPath() + "\\out\\x");
                      p.plantLink("victim", "out\\x");
                  }}),
    [](const auto& test) { return CaseName(test.param.what); });

// Plants as soon as the first entry's file is created, as a program racing the
// extraction would: the later entries must not follow what it planted.
class PlantingFileSystem final : public FileSystem {
  public:
    explicit PlantingFileSystem(std::function<void()> plant) : plant_(std::move(plant)) {}

    std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) override {
        return real_.openFile(path, status);
    }
    std::unique_ptr<OutputFile> createFile(const std::string& path) override {
        auto file = real_.createFile(path);
        if (auto plant = std::exchange(plant_, nullptr))
            plant();
        return file;
    }
    bool deleteFile(const std::string& path) override { return real_.deleteFile(path); }
    bool moveFile(const std::string& from, const std::string& to, bool replace) override {
        return real_.moveFile(from, to, replace);
    }

  private:
    Win32FileSystem real_;
    std::function<void()> plant_;
};

TEST_F(PlantedLinkTest, ExtractionDoesNotFollowLinksPlantedWhileItWrites) {
    const std::string archive = temp.text("x.pbo");
    const std::string destination = temp.text("out");
    WriteFileBytes(archive, MakeTestArchive({Stored("a.txt", {'a'}), Stored("sub\\b.txt", {'b'}),
                                             Stored("h.txt", {'h'}), Stored("c.txt", {'c'})}));
    PlantingFileSystem files([this] {
        plantLink("victim", "out\\x\\sub");
        plantHardLink("victim2.txt", "out\\x\\h.txt");
        plantLink("victim.txt", "out\\x\\c.txt");
    });
    const WorkerArgs args{probe.window(), archive.c_str(), destination.c_str(), probe.bar(),
                          probe.label()};
    // Under Wine the link at c.txt cannot be removed without removing its target, so
    // the extraction stops there; on Windows the link goes and c.txt is written.
    ExtractArchive(args, files);
    expectVictimsUntouched(false);
    EXPECT_EQ(ReadFileBytes(temp.text("out\\x\\a.txt")), Bytes{'a'});
    // A file of its own in the hard link's place.
    EXPECT_EQ(ReadFileBytes(temp.text("out\\x\\h.txt")), Bytes{'h'});
}

TEST_F(PlantedLinkTest, PackersPackNothingFromOutsideTheFolder) {
    WriteTreeFile(temp.text(), "src\\a.txt", {'a'});
    WriteTreeFile(temp.text(), "src\\sub\\b.txt", {'b'});
    plantDecoy("src", FullwidthDecoy(1, L"victim.txt"));
    plantDecoy("src\\sub", FullwidthDecoy(2, L"victim2.txt"));
    plantLink("victim", "src\\linked");
    for (const char* exportName : {kvr_ex::kCompressExport, kvr_ex::kPackExport}) {
        ASSERT_TRUE(call(exportName, temp.text("src"), temp.text())) << exportName;
        std::vector<std::string> names = EntryNames(ReadFileBytes(temp.text("src.pbo")));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub\\b.txt"})) << exportName;
    }
    expectVictimsUntouched(false);
}

}  // namespace
}  // namespace kvr::test
