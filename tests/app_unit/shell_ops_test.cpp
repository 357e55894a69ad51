#include "shell_ops.h"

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

    DeleteFolder(tree.Path("no such folder"));
    EXPECT_TRUE(FileExists(tree.Root()));
}

}  // namespace
