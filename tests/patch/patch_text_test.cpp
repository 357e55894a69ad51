// A patch's texts read and checked as the patcher and `pbo patch build` both read
// them: each rule of a manifest with its message, the archive list, the patch time.

#include <gtest/gtest.h>

#include "patch/patch_text.h"

namespace patch {
namespace {

// CheckRows messages list these names in this order, joined by ", ".
const std::vector<std::string> kArchives = {"WRMCONFIG", "WRMKORV1", "WRMKORV2", "WRMKORV3",
                                            "WRMKORV5"};

TEST(ParseManifestTest, TakesRowsAndSkipsBlankAndCommentLines) {
    std::vector<ManifestRow> rows;
    std::string error;
    // The input has CRLF endings, a comment, an empty line, a whitespace-only line and a last row
    // with no newline. Only the two rows remain.
    ASSERT_TRUE(
        ParseManifest("# my patch\r\nWRMCONFIG\tscripts\\my_init.sqf\r\n\n  \t\n"
                      "WRMKORV3\tmodel\\my_wheel.p3d",
                      "m.txt", rows, error))
        << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].archive, "WRMCONFIG");
    EXPECT_EQ(rows[0].innerPath, "scripts\\my_init.sqf");
    EXPECT_EQ(rows[1].innerPath, "model\\my_wheel.p3d");
    // ManifestText writes each row with a plain LF; comments and CRs are gone.
    EXPECT_EQ(ManifestText(rows),
              "WRMCONFIG\tscripts\\my_init.sqf\nWRMKORV3\tmodel\\my_wheel.p3d\n");
}

// One line naming the file (and line, or row) and the rule, as the build's own check
// words it.
TEST(ParseManifestTest, NamesTheFileTheLineAndTheRule) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "m.txt: the manifest has no rows; a patch replaces at least one file"},
        {"# only a comment\n\n",
         "m.txt: the manifest has no rows; a patch replaces at least one file"},
        {"WRMCONFIG\tok.sqs\nWRMCONFIG \xc3\xa9.sqs\n",
         "m.txt:2: the manifest is plain ASCII (the patcher passes paths in the ANSI code page)"},
        {"WRMCONFIG scripts\\a.sqs",
         "m.txt:1: each row is '<archive base name><TAB><inner path>', one TAB between them"},
        {"WRMCONFIG\ta\tb",
         "m.txt:1: each row is '<archive base name><TAB><inner path>', one TAB between them"},
        {"\n\nWRMCONFIG\t",
         "m.txt:3: each row is '<archive base name><TAB><inner path>', one TAB between them"},
    };
    for (const auto& c : cases) {
        std::vector<ManifestRow> rows;
        std::string error;
        EXPECT_FALSE(ParseManifest(c.text, "m.txt", rows, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// CheckRows counts rows, not lines. The C++ text "a\\\\b.sqs" holds two backslashes in a row and
// so an empty part. A control character is shown as '\x01'. Row 2's identical path lies in another
// archive and is no repeat, while row 3 repeats row 1 once letter case is ignored.
TEST(CheckRowsTest, NamesTheRowAndTheRule) {
    const struct {
        std::vector<ManifestRow> rows;
        const char* error;
    } cases[] = {
        {{{"WRMKORV4", "a.sqs"}},
         "row 1: archive 'WRMKORV4' is not one the patcher asks for; the archive base names are "
         "WRMCONFIG, WRMKORV1, WRMKORV2, WRMKORV3, WRMKORV5 (without .pbo)"},
        {{{"WRMCONFIG", "a.sqs"}, {"WRMCONFIG", "a\\\\b.sqs"}},
         "row 2: bad inner path 'a\\\\b.sqs': folders are separated by one backslash, and no part "
         "is empty, '.', '..' or ends in a space or a dot"},
        {{{"WRMCONFIG", "..\\a.sqs"}},
         "row 1: bad inner path '..\\a.sqs': folders are separated by one backslash, and no part "
         "is empty, '.', '..' or ends in a space or a dot"},
        {{{"WRMCONFIG", "dir \\a.sqs"}},
         "row 1: bad inner path 'dir \\a.sqs': folders are separated by one backslash, and no "
         "part is empty, '.', '..' or ends in a space or a dot"},
        {{{"WRMCONFIG", "a/b:c.sqs"}},
         "row 1: inner path 'a/b:c.sqs' holds '/' ':'; a Windows file name cannot hold / : * ? \" "
         "< > | or control characters (folders are separated by backslashes)"},
        {{{"WRMCONFIG", "a\x01|.sqs"}},
         "row 1: inner path 'a\x01|.sqs' holds '\\x01' '|'; a Windows file name cannot hold / : * "
         "? \" < > | or control characters (folders are separated by backslashes)"},
        {{{"WRMCONFIG", std::string(161, 'a')}},
         "row 1: inner path of 161 characters; at most 160, so that the temporary folders' paths "
         "stay within Windows' 259 characters"},
        {{{"WRMCONFIG", "Scripts\\A.sqs"},
          {"WRMKORV1", "scripts\\a.sqs"},
          {"WRMCONFIG", "scripts\\a.SQS"}},
         "row 3: 'WRMCONFIG\tscripts\\a.SQS' repeats row 1 (inner paths are compared without "
         "regard to letter case, as Windows does)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(CheckRows(c.rows, kArchives, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Exactly 160 characters is accepted, the edge of the 161-character refusal above.
    EXPECT_TRUE(
        CheckRows({{"WRMKORV5", std::string(160, 'a')}, {"WRMKORV5", "b.ogg"}}, kArchives, error))
        << error;
}

TEST(ArchiveListTest, TakesOneNameALineAndRefusesWhatNoFileCanBear) {
    std::vector<std::string> archives;
    std::string error;
    // CRLF endings and trailing empty lines are accepted, and the names are kept in the order
    // given.
    ASSERT_TRUE(ParseArchiveList("WRMCONFIG\r\nWRMKORV1\n\n", archives, error)) << error;
    EXPECT_EQ(archives, (std::vector<std::string>{"WRMCONFIG", "WRMKORV1"}));
    EXPECT_EQ(ArchiveListText(archives), "WRMCONFIG\nWRMKORV1\n");
    // These messages carry no file prefix. A repeat is reported by its later spelling, 'a' after
    // 'A'.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "the archive list is empty; a patch asks for at least one archive"},
        {"A\na\n", "archive 'a' is named twice (letter case aside)"},
        {"sub\\A",
         "archive 'sub\\A' is not a name a file can bear (plain ASCII, none of \\ / : * ? "
         "\" < > | or control characters, not ending in a space or a dot)"},
        {"A.",
         "archive 'A.' is not a name a file can bear (plain ASCII, none of \\ / : * ? \" < > "
         "| or control characters, not ending in a space or a dot)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseArchiveList(c.text, archives, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The accepted range runs from 315532800 to 4354819199, both included, and a trailing newline is
// allowed. The next values outside on each side, a sign, letters and a number too long for the
// range are all refused.
TEST(PatchTimeTest, TakesWholeSecondsFrom1980To2107) {
    EXPECT_EQ(ParsePatchTime("1797537609\n"), 1797537609);
    EXPECT_EQ(ParsePatchTime("315532800"), 315532800);
    EXPECT_EQ(ParsePatchTime("4354819199"), 4354819199);
    for (const char* bad : {"", "315532799", "4354819200", "-5", "12a", "99999999999999"})
        EXPECT_FALSE(ParsePatchTime(bad)) << bad;
}

}  // namespace
}  // namespace patch
