// A folder the tool made, removed with all it holds (disk/folder_removal.h): links
// inside are removed as names, never entered.

#include "disk/folder_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Makes any missing parent folders first, so a test can name a file deep inside a tree that does
// not exist yet. The stream is a temporary and is closed when the statement ends.
void WriteFile(const fs::path& path, const char* text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(RemoveTree, RemovesAllItHoldsAndNothingALinkReaches) {
    support::TempFolder temp;
    const fs::path tree = temp / "patch";
    WriteFile(tree / "manifest.txt", "m");
    WriteFile(tree / "files" / "A" / "deep" / "a.sqf", "a");
    WriteFile(temp / "outside" / "keep.txt", "keep");
    // This link points at a folder outside the tree. If RemoveTree followed it instead of removing
    // the link itself, keep.txt would be lost and the check below would fail.
    fs::create_directory_symlink(temp / "outside", tree / "files" / "linked");
    fs::create_symlink(temp / "outside" / "keep.txt", tree / "files" / "A" / "keep.txt");

    std::error_code ec;
    EXPECT_TRUE(RemoveTree(tree, ec)) << ec.message();
    // symlink_status is used so that anything still at the tree's path, a dangling link included,
    // counts as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(temp / "outside" / "keep.txt"));
}

TEST(RemoveTree, TakesAFileOrNothingAlike) {
    support::TempFolder temp;
    WriteFile(temp / "one.txt", "1");
    std::error_code ec;
    EXPECT_TRUE(RemoveTree(temp / "one.txt", ec)) << ec.message();
    EXPECT_FALSE(fs::exists(temp / "one.txt"));
    // A path that does not exist counts as success, not as an error.
    EXPECT_TRUE(RemoveTree(temp / "missing", ec)) << ec.message();
}

}  // namespace
}  // namespace pbo::test
