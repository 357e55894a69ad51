#pragma once

// The words a command line holds after the program's name, as UTF-8.
//
// Windows hands a program one line, which the tool splits itself, by the C
// runtime's rules ("a b" one word, \" a quote within one, 2N backslashes before a
// quote N of them), with one exception for paths: cmd.exe and Windows PowerShell
// pass `pbo pack "C:\my mod\"` on as it was typed, and by those rules the "\"
// before the closing quote escapes it, giving `C:\my mod"` and taking in the words
// after it. A quote cannot be part of a Windows file name, so `\"` before a blank or
// the end of the line is read as the path's last "\" and the closing quote. The
// words an option of free text takes (`takesText` says which options; its value
// after it or after "=") are read by the runtime's rules unchanged, quotes and all.

#include <string>
#include <string_view>
#include <vector>

namespace pbo {

using TextOption = bool (*)(std::string_view option);

std::vector<std::string> CommandLineWords(int argc, char** argv, TextOption takesText);

#ifdef _WIN32
// The words of `line` (the whole command line, program name first) after the
// program's name, by the rules above.
std::vector<std::wstring> WordsOfCommandLine(std::wstring_view line, TextOption takesText);
#endif

}  // namespace pbo
