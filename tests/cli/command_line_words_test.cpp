// The Windows build's reading of its command line (disk/command_line_words.h):
// the C runtime's rules, but a path typed with its last "\" before the closing
// quote, as cmd.exe passes `pbo pack "C:\my mod\"` on, keeps that "\".
#include "disk/command_line_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {
namespace {

bool CaptionTakesText(std::string_view option) {
    return option == "--caption";
}

struct Line {
    const char* label;
    const wchar_t* line;
    std::vector<std::wstring> words;
};

void PrintTo(const Line& line, std::ostream* out) {
    *out << line.label;
}

class CommandLineOf : public ::testing::TestWithParam<Line> {};

TEST_P(CommandLineOf, GivesTheWordsTyped) {
    EXPECT_EQ(WordsOfCommandLine(GetParam().line, CaptionTakesText), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineOf,
    ::testing::Values(
        // The C runtime's rules.
        Line{"plain", L"pbo list a.pbo", {L"list", L"a.pbo"}},
        Line{"quoted_program",
             L"\"C:\\my tools\\pbo.exe\" list \"my mod.pbo\"",
             {L"list", L"my mod.pbo"}},
        Line{"blanks_and_tabs", L"pbo  \tlist\t a.pbo  ", {L"list", L"a.pbo"}},
        Line{"backslashes_as_typed",
             L"pbo pack C:\\mods\\m\\ \\\\server\\share\\m.pbo",
             {L"pack", L"C:\\mods\\m\\", L"\\\\server\\share\\m.pbo"}},
        Line{"doubled_before_a_quote", L"pbo pack \"C:\\my mod\\\\\"", {L"pack", L"C:\\my mod\\"}},
        Line{"empty_word", L"pbo pack \"\" x", {L"pack", L"", L"x"}},
        Line{"quote_within_a_word", L"pbo a\\\"b", {L"a\"b"}},
        // cmd.exe's "C:\my mod\": the "\" before the closing quote is the path's.
        Line{"last_word", L"pbo pack \"C:\\my mod\\\"", {L"pack", L"C:\\my mod\\"}},
        Line{"words_after_it",
             L"pbo pack \"C:\\my mod\\\" \"D:\\my out\\m.pbo\"",
             {L"pack", L"C:\\my mod\\", L"D:\\my out\\m.pbo"}},
        Line{"share_root",
             L"pbo pack \"\\\\server\\my share\\\"",
             {L"pack", L"\\\\server\\my share\\"}},
        Line{"option_value",
             L"pbo add --base \"C:\\my mod\\\" a.pbo",
             {L"add", L"--base", L"C:\\my mod\\", L"a.pbo"}},
        // A free text keeps its quotes, after the option or after "=".
        Line{"text_value",
             L"pbo patch build --caption \"My \\\"Mod\\\" patch\" m",
             {L"patch", L"build", L"--caption", L"My \"Mod\" patch", L"m"}},
        Line{"text_after_equals",
             L"pbo --caption=\"My \\\"Mod\\\" x\" m",
             {L"--caption=My \"Mod\" x", L"m"}}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pbo
