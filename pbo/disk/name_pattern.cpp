#include "disk/name_pattern.h"

namespace pbo {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Fold(char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameChar(char p, char n, bool ignoreCase) {
    if (IsSeparator(p))
        return IsSeparator(n);
    return Fold(p, ignoreCase) == Fold(n, ignoreCase);
}

// The length in bytes of the character at the start of `text` (not empty): a
// UTF-8 sequence whole, else the one byte, so that "?" takes "é" as one
// character and "*" never ends inside one.
std::size_t CharLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    if (length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Whether the "*" at p[0] is a "**" that stands for a whole folder name part
// ("**/", "/**/", "/**" or the pattern alone): only such a one may cross
// separators, as in .gitignore; "a**b" is two ordinary stars.
bool IsCrossing(std::string_view p, bool partStart) {
    return partStart && p.size() > 1 && p[1] == '*' && (p.size() == 2 || IsSeparator(p[2]));
}

// Classic backtracking over the last star. `partStart`: p begins a folder name
// part of the pattern (its start, or just after a separator).
bool Match(std::string_view p, std::string_view n, bool ignoreCase, bool partStart) {
    if (p.empty())
        return n.empty();
    if (p[0] == '*') {
        const bool crossing = IsCrossing(p, partStart);
        const std::string_view rest = p.substr(crossing ? 2 : 1);
        // "**/" may stand for no folder at all.
        if (crossing && !rest.empty() && Match(rest.substr(1), n, ignoreCase, true))
            return true;
        for (std::size_t take = 0;; take += CharLength(n.substr(take))) {
            if (Match(rest, n.substr(take), ignoreCase, false))
                return true;
            if (take == n.size() || (!crossing && IsSeparator(n[take])))
                return false;
        }
    }
    if (n.empty())
        return false;
    if (p[0] == '?')
        return !IsSeparator(n[0]) && Match(p.substr(1), n.substr(CharLength(n)), ignoreCase, false);
    return SameChar(p[0], n[0], ignoreCase) &&
           Match(p.substr(1), n.substr(1), ignoreCase, IsSeparator(p[0]));
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesPattern(std::string_view pattern, std::string_view name, bool ignoreCase) {
    return Match(pattern, name, ignoreCase, true);
}

bool MatchesItem(std::string_view pattern, std::string_view path, bool isFolder, bool ignoreCase) {
    const bool foldersOnly = !pattern.empty() && IsSeparator(pattern.back());
    while (!pattern.empty() && IsSeparator(pattern.back()))
        pattern.remove_suffix(1);
    // A separator anywhere but at the end ties the pattern to the top; one at the
    // start says only that ("/sub" is "sub" at the top alone).
    const bool anchored = pattern.find_first_of("\\/") != std::string_view::npos;
    if (!pattern.empty() && IsSeparator(pattern.front()))
        pattern.remove_prefix(1);
    if ((foldersOnly && !isFolder) || pattern.empty())
        return false;
    if (anchored)
        return Match(pattern, path, ignoreCase, true);
    const std::size_t last = path.find_last_of("\\/");
    return Match(pattern, last == std::string_view::npos ? path : path.substr(last + 1), ignoreCase,
                 true);
}

bool MatchesEntry(std::string_view pattern, std::string_view name, bool ignoreCase) {
    for (std::size_t end = name.find_first_of("\\/"); end != std::string_view::npos;
         end = name.find_first_of("\\/", end + 1))
        if (MatchesItem(pattern, name.substr(0, end), /*isFolder=*/true, ignoreCase))
            return true;
    return MatchesItem(pattern, name, /*isFolder=*/false, ignoreCase);
}

}  // namespace pbo
