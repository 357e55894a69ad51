#pragma once

// Names are bytes, and the same bytes on every system: the tool takes and gives
// every name as UTF-8. On Linux that is the file system's own form. The Windows
// build converts between UTF-8 and the system's UTF-16 here, in one place, and
// runs with UTF-8 as its ANSI code page (its application manifest), so that an
// archive packed on one system unpacks under the same names on the other.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

// Whether `text` is well-formed UTF-8 (no stray continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Whether this system can hold `name` as a file name byte for byte: on Windows only
// UTF-8 converts to its UTF-16 names and back unchanged; elsewhere any bytes do.
bool HoldsNameExactly(std::string_view name);

// Whether this system's file names compare without regard to letter case.
#ifdef _WIN32
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

// The key under which this system's file names compare: on Windows the name in
// capitals as the system folds it (CharUpperBuffW), elsewhere ASCII letters in
// capitals. Two names with one key cannot both be files on Windows.
std::string CaseFoldedName(std::string_view name);

#ifdef _WIN32
std::wstring Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::wstring& wide);
#endif

}  // namespace pbo
