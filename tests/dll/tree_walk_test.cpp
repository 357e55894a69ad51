// The folder scan and DeleteFolderTree: what they do with each kind of listed
// item, links above all, and the files the scan lists.

#include <gtest/gtest.h>

#include <cstring>

#include "file_helpers.h"
#include "win/delete_folder_tree.h"
#include "win/folder_items.h"
#include "win/source_folder_scan.h"

namespace kvr::test {
namespace {

WIN32_FIND_DATAA Item(const char* name, DWORD attributes) {
    WIN32_FIND_DATAA item{};
    item.dwFileAttributes = attributes;
    std::strcpy(item.cFileName, name);
    return item;
}

struct ItemCase {
    const char* name;
    DWORD attributes;
    ItemKind kind;
};

TEST(ClassifyItemTest, LinksAreNeverWalkedInto) {
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
    const ItemCase cases[] = {
        {".", kDir, ItemKind::Skip},
        {"..", kDir, ItemKind::Skip},
        {"", kDir, ItemKind::Skip},
        {"sub", kDir, ItemKind::Folder},
        {"ro",
         kDir | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE |
             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
         ItemKind::Folder},
        {"junction", kDir | FILE_ATTRIBUTE_REPARSE_POINT, ItemKind::FolderLink},
        {"hidden link", kDir | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN,
         ItemKind::FolderLink},
        {"file", FILE_ATTRIBUTE_ARCHIVE, ItemKind::File},
        {"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
         ItemKind::File},
        {"file link", FILE_ATTRIBUTE_REPARSE_POINT, ItemKind::File},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyItem(Item(c.name, c.attributes)), c.kind) << c.name;
}

// Wine may or may not create directory links; when it can, the real walkers are
// checked against one.
bool MakeFolderLink(const std::string& link, const std::string& target) {
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        return false;
    const DWORD attributes = GetFileAttributesA(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(DeleteFolderTreeTest, RemovesALinkButNotWhatItPointsTo) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "precious\\keep.txt", {'k'});
    WriteTreeFile(temp.text(), "doomed\\x.txt", {'x'});
    if (!MakeFolderLink(temp.text("doomed\\link"), temp.text("precious")))
        GTEST_SKIP()
            << "this Wine creates no directory links; ClassifyItemTest covers the decision";
    DeleteFolderTree(temp.text("doomed"));
    EXPECT_FALSE(PathExists(temp.text("doomed")));
    EXPECT_EQ(ReadFileBytes(temp.text("precious\\keep.txt")), Bytes{'k'});
}

TEST(FolderScanTest, DoesNotFollowFolderLinks) {
    TempFolder temp;
    WriteTreeFile(temp.text(), "elsewhere\\far.txt", {'f'});
    WriteTreeFile(temp.text(), "src\\near.txt", {'n'});
    if (!MakeFolderLink(temp.text("src\\link"), temp.text("elsewhere")))
        GTEST_SKIP()
            << "this Wine creates no directory links; ClassifyItemTest covers the decision";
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

}  // namespace
}  // namespace kvr::test
