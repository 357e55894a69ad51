#include "disk/command_line_words.h"

#ifdef _WIN32
#include <windows.h>

#include "disk/native_names.h"
#endif

namespace pbo {

#ifdef _WIN32

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Reads the word that starts at `at` (no blank there) up to the blank that ends
// it, moving `at` past it. `pathRule`: a `\"` before a blank or the end is a "\"
// and a closing quote, not a quote within the word.
std::wstring ReadWord(std::wstring_view line, std::size_t& at, bool pathRule) {
    std::wstring word;
    bool quoted = false;
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        if (line[at] == L'\\') {
            std::size_t end = at;
            while (end < line.size() && line[end] == L'\\')
                ++end;
            const std::size_t run = end - at;
            at = end;
            if (end == line.size() || line[end] != L'"') {
                word.append(run, L'\\');
                continue;
            }
            word.append(run / 2, L'\\');
            ++at;  // the quote
            if (run % 2 == 0) {
                quoted = !quoted;
            } else if (pathRule && (at == line.size() || IsBlank(line[at]))) {
                word += L'\\';
                quoted = false;
            } else {
                word += L'"';
            }
            continue;
        }
        if (line[at] == L'"') {
            ++at;
            // Within quotes "" is a quote, as the C runtime reads it.
            if (quoted && at < line.size() && line[at] == L'"') {
                word += L'"';
                ++at;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        word += line[at++];
    }
    return word;
}

}  // namespace

std::vector<std::wstring> WordsOfCommandLine(std::wstring_view line, TextOption takesText) {
    // The program's name: up to the quote that closes it, else the first blank.
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        at = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !IsBlank(line[at]))
        ++at;
    std::vector<std::wstring> words;
    bool textNext = false;  // the word before was an option of free text
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at == line.size())
            return words;
        std::size_t textEnd = at;
        std::wstring word = ReadWord(line, textEnd, /*pathRule=*/false);
        const std::string utf8 = Utf8FromUtf16(word);
        const std::size_t equals = utf8.find('=');
        const bool text = textNext || (utf8.starts_with("--") && equals != std::string::npos &&
                                       takesText(std::string_view(utf8).substr(0, equals)));
        if (text)
            at = textEnd;
        else
            word = ReadWord(line, at, /*pathRule=*/true);
        textNext =
            !text && utf8.starts_with("--") && equals == std::string::npos && takesText(utf8);
        words.push_back(std::move(word));
    }
}

std::vector<std::string> CommandLineWords(int, char**, TextOption takesText) {
    std::vector<std::string> words;
    for (const std::wstring& word : WordsOfCommandLine(GetCommandLineW(), takesText))
        words.push_back(Utf8FromUtf16(word));
    return words;
}

#else

std::vector<std::string> CommandLineWords(int argc, char** argv, TextOption) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

#endif

}  // namespace pbo
