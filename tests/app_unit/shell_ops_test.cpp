#include "shell_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "shell_temp_tree.h"
#include "wine_links.h"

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

// What a program of the same user can plant in the folders the elevated patcher
// removes: the removal must take the link (or leave it), never the victim's files.
// Links are Unix symbolic links planted under Wine (support/wine_links.h), which Wine
// lists as folder reparse points; a link to a file it shows as that file. Wine
// removes a link's target whatever call is made on the link, so there the link
// stays; that it goes, as it does on Windows, only real Windows shows.
struct PlantCase {
    const char* what;
    std::function<bool(const TempTree&)> plant;
};

class DeleteFolderPlants : public ::testing::TestWithParam<PlantCase> {};

bool Link(const TempTree& tree, const char* target, const char* link) {
    return support::MakeUnixLink(tree.Path(target), tree.Path(link));
}

// "．．＼．．＼victim.txt" in unpack\WRMKORV3, which best fit would read as
// "..\..\victim.txt"; hidden, so that a removal sets its attributes first.
bool Decoy(const TempTree& tree) {
    const std::wstring folder = L"\\unpack\\WRMKORV3\\";
    const std::wstring name = L"\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3Cvictim.txt";
    std::wstring root(tree.Root().begin(), tree.Root().end());  // an ASCII path
    const std::wstring path = root + folder + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

TEST_P(DeleteFolderPlants, NeverRemovesWhatALinkLeadsTo) {
    TempTree tree;
    if (support::UnixPathOf(tree.Root()).empty())
        GTEST_SKIP() << "links are planted from the Unix side, under Wine only";
    tree.Write("victim\\keep.txt", "keep");
    tree.Write("victim.txt", "victim");
    tree.Write("unpack\\WRMKORV3\\config.cpp", "b");
    tree.Write("unpack\\WRMKORV3\\data\\a.paa", "a");
    ASSERT_TRUE(GetParam().plant(tree));
    SetFileAttributesA(tree.Path("victim.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    DeleteFolder(tree.Path("unpack\\WRMKORV3"));
    EXPECT_EQ(ReadFileText(tree.Path("victim\\keep.txt")), "keep");
    EXPECT_EQ(ReadFileText(tree.Path("victim.txt")), "victim");
    EXPECT_TRUE(GetFileAttributesA(tree.Path("victim.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(FileExists(tree.Path("unpack\\WRMKORV3\\data\\a.paa")));
    // The links themselves go from the Unix side, before the tree's own removal.
    support::RemoveUnixTree(tree.Root());
}

INSTANTIATE_TEST_SUITE_P(
    Plants, DeleteFolderPlants,
    ::testing::Values(
        PlantCase{
            "folder link inside",
            [](const TempTree& tree) { return Link(tree, "victim", "unpack\\WRMKORV3\\linked"); }},
        PlantCase{"the folder itself a link",
                  [](const TempTree& tree) {
                      DeleteFolder(tree.Path("unpack\\WRMKORV3"));
                      return Link(tree, "victim", "unpack\\WRMKORV3");
                  }},
        PlantCase{"file link inside",
                  [](const TempTree& tree) {
                      return Link(tree, "victim.txt", "unpack\\WRMKORV3\\data\\linked.txt");
                  }},
        PlantCase{"hard link inside",
                  [](const TempTree& tree) {
                      return CreateHardLinkA(tree.Path("unpack\\WRMKORV3\\hard.txt").c_str(),
                                             tree.Path("victim.txt").c_str(), nullptr) != FALSE;
                  }},
        PlantCase{"fullwidth decoy", [](const TempTree& tree) { return Decoy(tree); }}),
    [](const auto& test) {
        std::string name;
        for (const char c : std::string(test.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
