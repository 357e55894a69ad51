/*
 * Unit tests for checking a chosen archive's file name, the path length limit, and FolderOf.
 */
#include "app/chosen_file.h"

#include <gtest/gtest.h>

#include <string>

#include "win32/path_text.h"

namespace {

using namespace patcher;

// The final name component must equal the archive name, ignoring case; drive-relative and bare
// names match, while an extra suffix, a missing extension or the name used as a folder do not.
TEST(ChosenFile, NameMustBeTheArchivesWhateverTheLetterCase) {
    struct Case {
        const char* chosen;
        bool matches;
    };
    const Case cases[] = {
        {"C:\\Games\\Addons\\WRMCONFIG.pbo", true},
        {"C:\\Games\\Addons\\wrmconfig.PBO", true},
        {"D:WrmConfig.pbo", true},
        {"WRMCONFIG.pbo", true},
        {"C:\\Games\\Addons\\WRMCONFIG.pbo.bak", false},
        {"C:\\Games\\Addons\\WRMKORV1.pbo", false},
        {"C:\\Games\\WRMCONFIG.pbo\\other.pbo", false},
        {"C:\\Games\\Addons\\WRMCONFIG", false},
        {"C:\\Games\\Addons\\", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChosenFileMatches(c.chosen, "WRMCONFIG.pbo"), c.matches) << c.chosen;
    }
}

TEST(ChosenFile, PathUpTo255CharactersFitsTheLibrary) {
    const std::string name = "\\WRMKORV1.pbo";
    const auto path_of_length = [&](std::size_t length) {
        // The path is "C:\" (3 characters), then the filler, then the 13-character name, so its
        // total length equals `length`.
        return "C:\\" + std::string(length - 3 - name.size(), 'a') + name;
    };
    // 255 is the longest accepted length; 256 is already rejected.
    EXPECT_TRUE(ChosenPathFits(path_of_length(255)));
    EXPECT_FALSE(ChosenPathFits(path_of_length(256)));
    EXPECT_FALSE(ChosenPathFits(path_of_length(259)));
}

// The folder keeps its trailing separator, and a bare name yields an empty folder.
TEST(ChosenFile, FolderKeepsItsLastBackslashOrColon) {
    EXPECT_EQ(win32::FolderOf("C:\\Games\\Addons\\WRMKORV3.pbo"), "C:\\Games\\Addons\\");
    EXPECT_EQ(win32::FolderOf("D:WRMKORV3.pbo"), "D:");
    EXPECT_EQ(win32::FolderOf("WRMKORV3.pbo"), "");
}

}  // namespace
