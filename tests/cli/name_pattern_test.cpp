// The one rule for exclude patterns, ignore-file lines and unpack's selection.

#include "disk/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace pbo::test {
namespace {

struct PatternCase {
    const char* pattern;
    const char* name;  // an entry name or a relative path
    bool isFolder;     // for MatchesItem
    bool item;         // MatchesItem(pattern, name, isFolder)
    bool entry;        // MatchesEntry(pattern, name): the name, a file, or a folder above it
};

TEST(NamePattern, OneRuleForExcludesIgnoreLinesAndSelection) {
    const PatternCase cases[] = {
        // No separator: the last part alone, at any depth.
        {"*.bak", "a.bak", false, true, true},
        {"*.bak", "sub\\deep\\a.bak", false, true, true},
        {"*.bak", "a.bak.txt", false, false, false},
        {"tmp", "tmp", true, true, true},
        {"tmp", "tmp\\t.txt", false, false, true},
        {"tmp", "a\\tmp\\t.txt", false, false, true},
        // A separator: the path from the root; "/" and "\" alike.
        {"scripts/*.sqs", "scripts\\init.sqs", false, true, true},
        {"scripts\\*.sqs", "scripts/init.sqs", false, true, true},
        {"scripts/*.sqs", "scripts\\deep\\init.sqs", false, false, false},
        {"scripts/*.sqs", "other\\scripts\\init.sqs", false, false, false},
        // "**" crosses folders, and "**/" may stand for none.
        {"**/*.bak", "a.bak", false, true, true},
        {"**/*.bak", "x\\y\\a.bak", false, true, true},
        {"docs/**/*.md", "docs\\x.md", false, true, true},
        {"docs/**/*.md", "docs\\a\\b\\x.md", false, true, true},
        {"scripts/**", "scripts\\a\\b.sqs", false, true, true},
        // A trailing separator: folders only, and all they hold.
        {"sub/", "sub", true, true, false},
        {"sub/", "sub", false, false, false},
        {"sub/", "sub\\b.txt", false, false, true},
        {".git/", "a\\.git", true, true, false},
        {".git/", "a\\.git\\config", false, false, true},
        {"a/sub/", "a\\sub\\x", false, false, true},
        {"a/sub/", "b\\a\\sub\\x", false, false, false},
        // A leading separator ties the pattern to the top, as in .gitignore.
        {"/sub", "sub", true, true, true},
        {"/sub", "a\\sub", true, false, false},
        {"/sub", "a\\sub\\x.txt", false, false, false},
        {"\\sub", "sub\\x.txt", false, false, true},
        {"/sub/", "sub", false, false, false},
        {"/*.txt", "a.txt", false, true, true},
        {"/*.txt", "d\\a.txt", false, false, false},
        // "**" crosses folders only as a whole part; elsewhere it is one "*".
        {"a**b", "axyb", false, true, true},
        {"a**b", "a\\b", false, false, false},
        {"**", "a\\b.txt", false, true, true},
        {"x/**", "x", true, false, false},
        {"a/**/b", "a\\b", false, true, true},
        // A folder name selects what is under it; a prefix of a name does not.
        {"scripts", "scripts\\init.sqs", false, false, true},
        {"script", "scripts\\init.sqs", false, false, false},
        {"?.txt", "a.txt", false, true, true},
        {"?.txt", "ab.txt", false, false, false},
        // A file whose name holds a backslash is matched by its last part.
        {"*.tmp", "dir\\odd\\name.tmp", false, true, true},
        {"", "a", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesItem(c.pattern, c.name, c.isFolder, false), c.item)
            << c.pattern << " on " << c.name << (c.isFolder ? " (folder)" : "");
        EXPECT_EQ(MatchesEntry(c.pattern, c.name, false), c.entry)
            << c.pattern << " selecting " << c.name;
    }
}

TEST(NamePattern, CaseFoldsOnlyWhenAsked) {
    EXPECT_TRUE(MatchesEntry("SCRIPTS/*.SQS", "scripts\\init.sqs", true));
    EXPECT_FALSE(MatchesEntry("SCRIPTS/*.SQS", "scripts\\init.sqs", false));
    EXPECT_TRUE(MatchesItem("*.BAK", "a.bak", false, true));
}

// "?" takes one character, however many bytes UTF-8 spells it in, and "*" never
// ends inside one: "é" is two bytes, "€" three, "😀" four.
TEST(NamePattern, WildcardsTakeWholeUtf8Characters) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"caf?.txt", "caf\xc3\xa9.txt", true},
        {"a?.pbo", "a\xc3\xa9.pbo", true},
        {"a??.pbo", "a\xc3\xa9.pbo", false},
        {"?", "\xe2\x82\xac", true},
        {"??", "\xe2\x82\xac", false},
        {"?", "\xf0\x9f\x98\x80", true},
        {"x?y", "x\xf0\x9f\x98\x80y", true},
        // A star followed by "?"s: the characters counted, never bytes.
        {"*??", "\xe2\x82\xac", false},
        {"*?", "\xe2\x82\xac", true},
        {"*??", "a\xe2\x82\xac", true},
        {"*?\xa9.txt", "caf\xc3\xa9.txt", false},
        // A byte that starts no sequence is one character of its own.
        {"a?b",
         "a\xff"
         "b",
         true},
        {"a?b",
         "a\xc3"
         "b",
         true},
        {"a??b",
         "a\xc3\xa9"
         "b",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name, false), c.matches)
            << c.pattern << " on " << c.name;
        EXPECT_EQ(MatchesEntry(c.pattern, std::string("d\\") + c.name, false), c.matches)
            << c.pattern << " selecting d\\" << c.name;
    }
}

}  // namespace
}  // namespace pbo::test
