#include "app/shell_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "text_files.h"

namespace {

using namespace patcher;

TEST(CopyFolder, MergesThePayloadFolderIntoTheUnpackedOne) {
    TempFolder tree;
    WriteTextFile(tree, "extract\\WRMKORV1\\config.cpp", "patched config");
    WriteTextFile(tree, "extract\\WRMKORV1\\data\\new.paa", "added texture");
    WriteTextFile(tree, "unpack\\WRMKORV1\\config.cpp", "old config, longer than the patched one");
    WriteTextFile(tree, "unpack\\WRMKORV1\\model\\kept.p3d", "untouched model");

    ASSERT_TRUE(CopyFolder(tree.text("extract\\WRMKORV1"), tree.text("unpack")));

    EXPECT_EQ(ReadFileText(tree.text("unpack\\WRMKORV1\\config.cpp")), "patched config");
    EXPECT_EQ(ReadFileText(tree.text("unpack\\WRMKORV1\\data\\new.paa")), "added texture");
    EXPECT_EQ(ReadFileText(tree.text("unpack\\WRMKORV1\\model\\kept.p3d")), "untouched model");
    EXPECT_FALSE(FileExists(tree.text("unpack\\WRMKORV1\\WRMKORV1")));
}

// A payload lands in a new file of its own: a read-only file is replaced, and a file
// that shares its data with one outside the tree (a hard link) is not written into.
TEST(CopyFolder, ReplacesFilesInsteadOfWritingIntoThem) {
    TempFolder tree;
    WriteTextFile(tree, "extract\\WRMKORV1\\config.cpp", "patched config");
    WriteTextFile(tree, "extract\\WRMKORV1\\readme.txt", "patched readme");
    WriteTextFile(tree, "outside.txt", "not the patcher's");
    WriteTextFile(tree, "unpack\\WRMKORV1\\readme.txt", "old readme");
    ASSERT_TRUE(SetFileAttributesA(tree.text("unpack\\WRMKORV1\\readme.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateHardLinkA(tree.text("unpack\\WRMKORV1\\config.cpp").c_str(),
                                tree.text("outside.txt").c_str(), nullptr));

    ASSERT_TRUE(CopyFolder(tree.text("extract\\WRMKORV1"), tree.text("unpack")));

    EXPECT_EQ(ReadFileText(tree.text("unpack\\WRMKORV1\\config.cpp")), "patched config");
    EXPECT_EQ(ReadFileText(tree.text("unpack\\WRMKORV1\\readme.txt")), "patched readme");
    EXPECT_EQ(ReadFileText(tree.text("outside.txt")), "not the patcher's");
}

TEST(CopyFolder, MissingSourceIsAFailure) {
    TempFolder tree;
    WriteTextFile(tree, "unpack\\WRMKORV2\\config.cpp", "x");
    EXPECT_FALSE(CopyFolder(tree.text("extract\\WRMKORV2"), tree.text("unpack")));
}

TEST(DeleteFolder, RemovesATreeAndIgnoresAMissingOne) {
    TempFolder tree;
    WriteTextFile(tree, "unpack\\WRMKORV3\\data\\a.paa", "a");
    WriteTextFile(tree, "unpack\\WRMKORV3\\config.cpp", "b");
    DeleteFolder(tree.text("unpack\\WRMKORV3"));
    EXPECT_FALSE(FileExists(tree.text("unpack\\WRMKORV3")));
    EXPECT_TRUE(FileExists(tree.text("unpack")));

    // Read-only and hidden files go too.
    WriteTextFile(tree, "unpack\\WRMKORV5\\locked.paa", "c");
    ASSERT_TRUE(SetFileAttributesA(tree.text("unpack\\WRMKORV5\\locked.paa").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    DeleteFolder(tree.text("unpack\\WRMKORV5"));
    EXPECT_FALSE(FileExists(tree.text("unpack\\WRMKORV5")));

    DeleteFolder(tree.text("no such folder"));
    EXPECT_TRUE(FileExists(tree.text()));
}

}  // namespace
