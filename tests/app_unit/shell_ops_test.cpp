#include "app/shell_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "text_files.h"
#include "wine_links.h"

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

// What a program of the same user can plant in the folders the elevated patcher
// removes: the removal must take the link (or leave it), never the victim's files.
// Links are Unix symbolic links planted under Wine (support/wine_links.h), which Wine
// lists as folder reparse points; a link to a file it shows as that file. Wine
// removes a link's target whatever call is made on the link, so there the link
// stays; that it goes, as it does on Windows, only real Windows shows.
struct PlantCase {
    const char* what;
    std::function<bool(const TempFolder&)> plant;
};

class DeleteFolderPlants : public ::testing::TestWithParam<PlantCase> {};

bool Link(const TempFolder& tree, const char* target, const char* link) {
    return support::MakeUnixLink(tree.text(target), tree.text(link));
}

// "．．＼．．＼victim.txt" in unpack\WRMKORV3, which best fit would read as
// "..\..\victim.txt"; hidden, so that a removal sets its attributes first.
bool Decoy(const TempFolder& tree) {
    const std::wstring folder = L"\\unpack\\WRMKORV3\\";
    const std::wstring name = L"\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3Cvictim.txt";
    const std::string rootText = tree.text();
    std::wstring root(rootText.begin(), rootText.end());  // an ASCII path
    const std::wstring path = root + folder + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

TEST_P(DeleteFolderPlants, NeverRemovesWhatALinkLeadsTo) {
    TempFolder tree;
    if (support::UnixPathOf(tree.text()).empty())
        GTEST_SKIP() << "links are planted from the Unix side, under Wine only";
    WriteTextFile(tree, "victim\\keep.txt", "keep");
    WriteTextFile(tree, "victim.txt", "victim");
    WriteTextFile(tree, "unpack\\WRMKORV3\\config.cpp", "b");
    WriteTextFile(tree, "unpack\\WRMKORV3\\data\\a.paa", "a");
    ASSERT_TRUE(GetParam().plant(tree));
    SetFileAttributesA(tree.text("victim.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    DeleteFolder(tree.text("unpack\\WRMKORV3"));
    EXPECT_EQ(ReadFileText(tree.text("victim\\keep.txt")), "keep");
    EXPECT_EQ(ReadFileText(tree.text("victim.txt")), "victim");
    EXPECT_TRUE(GetFileAttributesA(tree.text("victim.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(FileExists(tree.text("unpack\\WRMKORV3\\data\\a.paa")));
    // The links themselves go from the Unix side, before the tree's own removal.
    support::RemoveUnixTree(tree.text());
}

INSTANTIATE_TEST_SUITE_P(
    Plants, DeleteFolderPlants,
    ::testing::Values(
        PlantCase{"folder link inside",
                  [](const TempFolder& tree) {
                      return Link(tree, "victim", "unpack\\WRMKORV3\\linked");
                  }},
        PlantCase{"the folder itself a link",
                  [](const TempFolder& tree) {
                      DeleteFolder(tree.text("unpack\\WRMKORV3"));
                      return Link(tree, "victim", "unpack\\WRMKORV3");
                  }},
        PlantCase{"file link inside",
                  [](const TempFolder& tree) {
                      return Link(tree, "victim.txt", "unpack\\WRMKORV3\\data\\linked.txt");
                  }},
        PlantCase{"hard link inside",
                  [](const TempFolder& tree) {
                      return CreateHardLinkA(tree.text("unpack\\WRMKORV3\\hard.txt").c_str(),
                                             tree.text("victim.txt").c_str(), nullptr) != FALSE;
                  }},
        PlantCase{"fullwidth decoy", [](const TempFolder& tree) { return Decoy(tree); }}),
    [](const auto& test) {
        std::string name;
        for (const char c : std::string(test.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
