#pragma once

// Letter case ignored the way Windows ignores it in the names the format fixes
// (device names, the tool's own file names): ASCII letters only, whatever the
// locale.

#include <cstddef>
#include <string_view>

namespace core {

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` begins with `prefix`, ASCII letter case ignored.
constexpr bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i]))
            return false;
    return true;
}

// Whether `a` and `b` are one name, ASCII letter case ignored.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsIgnoringCase(a, b);
}

}  // namespace core
