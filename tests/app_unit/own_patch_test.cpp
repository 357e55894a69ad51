// The patch a program carries, read from its texts: the rows become the manifest the
// payloads are written by, and a patch that breaks a rule has no rows at all.

#include "app/own_patch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using patcher::ManifestRoot;
using patcher::OwnPatch;

OwnPatch::Texts GoodTexts() {
    return {"WRMKORV1\tdata\\b.paa\nWRMCONFIG\tWRMBGM109\\scripts\\a.sqs\n",
            "WRMCONFIG\nWRMKORV1\n", "1797537609\n", "My Mod Patch", "My Mod 1.0 to 1.1"};
}

TEST(OwnPatchTest, RowsArePayloadsInManifestOrderThenTheLibrary) {
    const OwnPatch patch(GoodTexts());
    ASSERT_TRUE(patch.valid());
    const auto& rows = patch.manifest();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].resourceType, "RCDATA1");
    EXPECT_STREQ(rows[0].resourceName, "PATCH1");
    EXPECT_EQ(rows[0].root, ManifestRoot::TemporaryRoot);
    EXPECT_STREQ(rows[0].relativePath, "extract\\WRMKORV1\\data\\b.paa");
    EXPECT_STREQ(rows[1].resourceName, "PATCH2");
    EXPECT_STREQ(rows[1].relativePath, "extract\\WRMCONFIG\\WRMBGM109\\scripts\\a.sqs");
    EXPECT_STREQ(rows[2].resourceType, "DLL");
    EXPECT_STREQ(rows[2].resourceName, "KVR_EX");
    EXPECT_EQ(rows[2].root, ManifestRoot::SystemFolder);
    EXPECT_STREQ(rows[2].relativePath, "\\kvr_ex.dll");
    EXPECT_EQ(patch.archiveBases(), (std::vector<std::string>{"WRMCONFIG", "WRMKORV1"}));
    EXPECT_EQ(patch.time(), 1797537609);
    EXPECT_EQ(patch.caption(), "My Mod Patch");
    EXPECT_EQ(patch.versionStep(), "My Mod 1.0 to 1.1");
}

// Whatever is missing or breaks a rule, nothing is written and no archive is asked for.
TEST(OwnPatchTest, APatchThatBreaksARuleHasNoRowsAndNoArchives) {
    const struct {
        const char* what;
        void (*spoil)(OwnPatch::Texts&);
    } cases[] = {
        {"no manifest", [](OwnPatch::Texts& t) { t.manifest.reset(); }},
        {"no archive list", [](OwnPatch::Texts& t) { t.archives.reset(); }},
        {"no time", [](OwnPatch::Texts& t) { t.time.reset(); }},
        {"a row outside the archives",
         [](OwnPatch::Texts& t) { t.manifest = "WRMKORV5\ta.sqs\n"; }},
        {"a path out of the folder",
         [](OwnPatch::Texts& t) { t.manifest = "WRMKORV1\t..\\..\\a.dll\n"; }},
        {"a time before 1980", [](OwnPatch::Texts& t) { t.time = "1000"; }},
    };
    for (const auto& c : cases) {
        OwnPatch::Texts texts = GoodTexts();
        c.spoil(texts);
        const OwnPatch patch(texts);
        EXPECT_FALSE(patch.valid()) << c.what;
        EXPECT_TRUE(patch.manifest().empty()) << c.what;
        EXPECT_TRUE(patch.archiveBases().empty()) << c.what;
    }
}

}  // namespace
