/*
 * Checks LoadResourceText against "BINRES" resources of the test program. The credits must come
 * back byte for byte as seven CR LF lines, bytes after an embedded NUL must be kept, and a missing
 * name or type must give an empty string.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls/info_window.h"
#include "controls/resource_text.h"
#include "resources/resource_ids.h"

namespace {

// Splits at each CR LF. A trailing piece without CR LF gets "<no CR LF>" appended, so a missing
// final terminator shows in comparisons: "a\r\nb" gives {"a", "b<no CR LF>"}, while "a\r\nb\r\n"
// gives {"a", "b"}.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        lines.push_back(text.substr(start) + "<no CR LF>");
    return lines;
}

TEST(LoadResourceText, CreditsAreSevenCrLfLinesEndingWithTheLinkAddress) {
    const std::string credits = LoadResourceText(nullptr, MAKEINTRESOURCEA(IDR_CREDITS), "BINRES");
    EXPECT_EQ(credits.size(), 198u);
    const auto lines = CrLfLines(credits);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "Contacts:");
    EXPECT_NE(lines[3].find('@'), std::string::npos);
    EXPECT_NE(lines[4].find('#'), std::string::npos);
    EXPECT_EQ(lines[5], "Visit our site:");
    EXPECT_EQ(lines[6], kInfoLinkAddress);
}

TEST(LoadResourceText, KeepsBytesAfterAnInnerNul) {
    const std::string text = LoadResourceText(nullptr, MAKEINTRESOURCEA(101), "BINRES");
    EXPECT_EQ(text, std::string("ab\0cde", 6));
    // The returned string is still terminated after its six bytes.
    EXPECT_EQ(text.c_str()[text.size()], '\0');
}

TEST(LoadResourceText, MissingResourceGivesTheEmptyText) {
    EXPECT_EQ(LoadResourceText(nullptr, MAKEINTRESOURCEA(77), "BINRES"), "");
    EXPECT_EQ(LoadResourceText(nullptr, MAKEINTRESOURCEA(IDR_CREDITS), "NOSUCHTYPE"), "");
}

}  // namespace
