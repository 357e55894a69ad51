// The folder scan and DeleteFolderTree: what they do with each kind of listed
// item, links above all, and the scan's slots.

#include <gtest/gtest.h>

#include <cstring>

#include "delete_folder_tree.h"
#include "folder_items.h"
#include "folder_scan.h"
#include "temp_folder.h"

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
    WriteTreeFile(temp.path(), "precious\\keep.txt", {'k'});
    WriteTreeFile(temp.path(), "doomed\\x.txt", {'x'});
    if (!MakeFolderLink(temp / "doomed\\link", temp / "precious"))
        GTEST_SKIP()
            << "this Wine creates no directory links; ClassifyItemTest covers the decision";
    DeleteFolderTree(temp / "doomed");
    EXPECT_FALSE(PathExists(temp / "doomed"));
    EXPECT_EQ(ReadFileBytes(temp / "precious\\keep.txt"), Bytes{'k'});
}

TEST(FolderScanTest, DoesNotFollowFolderLinks) {
    TempFolder temp;
    WriteTreeFile(temp.path(), "elsewhere\\far.txt", {'f'});
    WriteTreeFile(temp.path(), "src\\near.txt", {'n'});
    if (!MakeFolderLink(temp / "src\\link", temp / "elsewhere"))
        GTEST_SKIP()
            << "this Wine creates no directory links; ClassifyItemTest covers the decision";
    ScanContext context;
    context.basePath = temp / "src";
    ScanFolder(context, context.basePath);
    ASSERT_EQ(context.table.size(), 1u);
    EXPECT_EQ(context.table[0].record.name, "near.txt");
}

TEST(FolderScanTest, CompressingSlotsOffsetsAndTotals) {
    TempFolder temp;
    WriteTreeFile(temp.path(), "src\\a.txt", Bytes(7, 'a'));
    WriteTreeFile(temp.path(), "src\\sub\\c.txt", Bytes(11, 'c'));
    WriteTreeFile(temp.path(), "src\\sub\\empty", {});
    MakeFolders(temp / "src\\void");
    SetFileAttributesA((temp / "src\\sub\\c.txt").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    for (const ScanVariant variant : {ScanVariant::Compressing, ScanVariant::Plain}) {
        ScanContext context;
        context.variant = variant;
        context.basePath = temp / "src";
        ScanFolder(context, context.basePath);
        ASSERT_EQ(context.table.size(), 3u);
        EXPECT_EQ(context.totalBytes, 18u);
        const auto& a = context.table[0];
        const auto& c = context.table[1];
        EXPECT_EQ(a.record.name, "a.txt");
        EXPECT_EQ(c.record.name, "sub\\c.txt");
        EXPECT_EQ(context.table[2].record.name, "sub\\empty");
        EXPECT_EQ(c.record.dataSize, 11);
        if (variant == ScanVariant::Compressing) {
            EXPECT_EQ(a.sizeFieldOffset, 22);
            EXPECT_EQ(c.sizeFieldOffset, 52);
            EXPECT_EQ(context.headerPosition, 56u + 9u + 21u);
            EXPECT_EQ(c.record.method, pbo::kCompressedMethod);
            EXPECT_EQ(c.record.contentSize, 11);
        } else {
            EXPECT_EQ(c.record.method, 0u);
            EXPECT_EQ(c.record.contentSize, 0);
        }
    }
}

}  // namespace
}  // namespace kvr::test
