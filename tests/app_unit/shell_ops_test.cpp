#include "shell_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "shell_temp_tree.h"

namespace {

using namespace patcher;

TEST(CopyFolder, MergesThePayloadFolderIntoTheUnpackedOne) {
    TempTree tree;
    tree.Write("extract\\WRMKORV1\\config.cpp", "patched config");
    tree.Write("extract\\WRMKORV1\\data\\new.paa", "added texture");
    tree.Write("unpack\\WRMKORV1\\config.cpp", "old config, longer than the patched one");
    tree.Write("unpack\\WRMKORV1\\model\\kept.p3d", "untouched model");

    ASSERT_TRUE(CopyFolder(tree.Path("extract\\WRMKORV1"), tree.Path("unpack")));

    EXPECT_EQ(ReadFileText(tree.Path("unpack\\WRMKORV1\\config.cpp")), "patched config");
    EXPECT_EQ(ReadFileText(tree.Path("unpack\\WRMKORV1\\data\\new.paa")), "added texture");
    EXPECT_EQ(ReadFileText(tree.Path("unpack\\WRMKORV1\\model\\kept.p3d")), "untouched model");
    EXPECT_FALSE(FileExists(tree.Path("unpack\\WRMKORV1\\WRMKORV1")));
}

// A payload lands in a new file of its own: a read-only file is replaced, and a file
// that shares its data with one outside the tree (a hard link) is not written into.
TEST(CopyFolder, ReplacesFilesInsteadOfWritingIntoThem) {
    TempTree tree;
    tree.Write("extract\\WRMKORV1\\config.cpp", "patched config");
    tree.Write("extract\\WRMKORV1\\readme.txt", "patched readme");
    tree.Write("outside.txt", "not the patcher's");
    tree.Write("unpack\\WRMKORV1\\readme.txt", "old readme");
    ASSERT_TRUE(SetFileAttributesA(tree.Path("unpack\\WRMKORV1\\readme.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateHardLinkA(tree.Path("unpack\\WRMKORV1\\config.cpp").c_str(),
                                tree.Path("outside.txt").c_str(), nullptr));

    ASSERT_TRUE(CopyFolder(tree.Path("extract\\WRMKORV1"), tree.Path("unpack")));

    EXPECT_EQ(ReadFileText(tree.Path("unpack\\WRMKORV1\\config.cpp")), "patched config");
    EXPECT_EQ(ReadFileText(tree.Path("unpack\\WRMKORV1\\readme.txt")), "patched readme");
    EXPECT_EQ(ReadFileText(tree.Path("outside.txt")), "not the patcher's");
}

TEST(CopyFolder, MissingSourceIsAFailure) {
    TempTree tree;
    tree.Write("unpack\\WRMKORV2\\config.cpp", "x");
    EXPECT_FALSE(CopyFolder(tree.Path("extract\\WRMKORV2"), tree.Path("unpack")));
}

TEST(DeleteFolder, RemovesATreeAndIgnoresAMissingOne) {
    TempTree tree;
    tree.Write("unpack\\WRMKORV3\\data\\a.paa", "a");
    tree.Write("unpack\\WRMKORV3\\config.cpp", "b");
    DeleteFolder(tree.Path("unpack\\WRMKORV3"));
    EXPECT_FALSE(FileExists(tree.Path("unpack\\WRMKORV3")));
    EXPECT_TRUE(FileExists(tree.Path("unpack")));

    // Read-only and hidden files go too.
    tree.Write("unpack\\WRMKORV5\\locked.paa", "c");
    ASSERT_TRUE(SetFileAttributesA(tree.Path("unpack\\WRMKORV5\\locked.paa").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    DeleteFolder(tree.Path("unpack\\WRMKORV5"));
    EXPECT_FALSE(FileExists(tree.Path("unpack\\WRMKORV5")));

    DeleteFolder(tree.Path("no such folder"));
    EXPECT_TRUE(FileExists(tree.Root()));
}

}  // namespace
