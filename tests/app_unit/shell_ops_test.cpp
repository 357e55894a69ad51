#include "app/shell_ops.h"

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

    DeleteFolder(tree.text("no such folder"));
    EXPECT_TRUE(FileExists(tree.text()));
}

}  // namespace
