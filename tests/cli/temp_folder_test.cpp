// The tests' one temporary folder: every test relies on it to leave nothing behind
// and to remove nothing outside itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The folder holds a read-only file inside a folder without write permission, and a link to
// another live folder, so removing it must lift those permissions and delete the link itself
// without entering it; kept.txt surviving shows the link's target was left alone.
TEST(TempFolderTest, RemovesAllItHoldsButNotWhatALinkInsidePointsTo) {
    const support::TempFolder outside;
    std::ofstream(outside / "kept.txt") << "kept";
    fs::path removed;
    {
        const support::TempFolder folder;
        removed = folder.path();
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "sub" / "locked.txt") << "locked";
        fs::permissions(folder / "sub" / "locked.txt", fs::perms::owner_read);
        fs::permissions(folder / "sub", fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_directory_symlink(outside.path(), folder / "link");
        EXPECT_EQ(folder.text("a"), (folder.path() / "a").string());
    }
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(outside / "kept.txt"));
}

// Both folders exist at the same time, so this catches two live TempFolder objects being handed
// one path.
TEST(TempFolderTest, TwoFoldersAreNeverOne) {
    const support::TempFolder first;
    const support::TempFolder second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(fs::is_directory(first.path()));
    EXPECT_TRUE(fs::is_directory(second.path()));
}

}  // namespace
