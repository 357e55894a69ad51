/*
 * Parses and checks the two texts a patch carries: a manifest of archive and inner-path rows, and
 * a list of archive base names. It also writes both back in the form the parsers read, and parses
 * the patch time. ParseManifest only splits rows; CheckRows then tests them against a list from
 * ParseArchiveList, so both parses come before the check. Each checker stops at the first broken
 * rule, fills error with one line and returns false, leaving its output vector with whatever was
 * gathered so far. Comparisons that ignore letter case go through Upper, which folds ASCII letters
 * only.
 */
#include "patch/patch_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace patch {
namespace {

// Characters no Windows file name can hold. Backslash is absent because inner paths use it between
// folders; ParseArchiveList refuses it on its own.
constexpr std::string_view kForbidden = "/:*?\"<>|";
// Accepted patch times form the half-open range from kEarliestTime up to, but not including,
// kLatestTime, as ParsePatchTime tests.
constexpr std::int64_t kEarliestTime = 315532800;  // 1980-01-01
constexpr std::int64_t kLatestTime = 4354819200;   // 2108-01-01, excluded

// Folds only 'a' to 'z'; every other byte, including those above 0x7F, passes unchanged.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The cast to unsigned char makes bytes above 0x7F, which are negative where char is signed, fail
// the < 0x80 test.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An empty line, or one holding only spaces, tabs, vertical tabs, form feeds and carriage returns,
// is blank.
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\v\f\r") == std::string_view::npos;
}

// The lines of a text, split at "\n", each without a trailing "\r".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        // When no '\n' remains, npos becomes the length so the last piece runs to the end; a text
        // ending in '\n' thus yields a final empty line, which callers skip as blank.
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        // Strips every trailing '\r', not just one, so "a\tb\r\r\n" gives "a\tb".
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// True for a part Windows cannot keep as written. That covers an empty part (two backslashes in a
// row, or one at either end of a path), '.', '..', and any part ending in a space or a dot.
bool BadPart(std::string_view part) {
    return part.empty() || part == "." || part == ".." || part.back() == ' ' || part.back() == '.';
}

std::string Quoted(char c) {
    // As Python's repr() shows a one-character string.
    static const std::map<char, std::string> named = {{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};
    if (const auto it = named.find(c); it != named.end())
        return "'" + it->second + "'";
    // Other control bytes print as two lowercase hex digits: 0x1f gives '\x1f' from digits[1] and
    // digits[15].
    if (static_cast<unsigned char>(c) < 32) {
        static const char digits[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        return std::string("'\\x") + digits[u >> 4] + digits[u & 15] + "'";
    }
    return std::string("'") + c + "'";
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

bool ParseManifest(std::string_view text, std::string_view fileName, std::vector<ManifestRow>& rows,
                   std::string& error) {
    rows.clear();
    const std::string file(fileName);
    const auto lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // IsBlank runs first, so front() is only read on a line with at least one character.
        if (IsBlank(line) || line.front() == '#')
            continue;
        // The FILE:N prefix counts from 1 and includes blank and comment lines, so N is the text's
        // own line.
        const std::string where = file + ":" + std::to_string(i + 1) + ": ";
        if (!IsAscii(line)) {
            error = where +
                    "the manifest is plain ASCII (the patcher passes paths in the ANSI code page)";
            return false;
        }
        // Requires exactly one TAB, not as the last character. "A\tx" passes, while "A\tx\ty" and
        // "A\t" fail. An empty archive name before the TAB passes here; CheckRows refuses it
        // later, because no archive list can hold an empty name.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos ||
            tab + 1 == line.size()) {
            error =
                where + "each row is '<archive base name><TAB><inner path>', one TAB between them";
            return false;
        }
        rows.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    // Checked after the loop, so a text of only blank and '#' lines fails with a message naming
    // the file but no line.
    if (rows.empty()) {
        error = file + ": the manifest has no rows; a patch replaces at least one file";
        return false;
    }
    return true;
}

bool CheckRows(const std::vector<ManifestRow>& rows, const std::vector<std::string>& archives,
               std::string& error) {
    // Keyed by the archive name as written and the upper-cased inner path; the value is the
    // 1-based row that first held that pair.
    std::map<std::pair<std::string, std::string>, std::size_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ManifestRow& row = rows[i];
        const std::string number = "row " + std::to_string(i + 1) + ": ";
        // Archive names must match the list exactly, letter case included.
        if (std::find(archives.begin(), archives.end(), row.archive) == archives.end()) {
            error = number + "archive '" + row.archive +
                    "' is not one the patcher asks for; the archive base names are " +
                    Joined(archives) + " (without .pbo)";
            return false;
        }
        const std::string& path = row.innerPath;
        bool badPart = false;
        // Tests every backslash-separated part, including the one after the last backslash. Two
        // backslashes in a row give an empty middle part, and a trailing backslash gives an empty
        // last part.
        for (std::size_t start = 0;;) {
            const std::size_t end = path.find('\\', start);
            badPart |= BadPart(std::string_view(path).substr(
                start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (badPart) {
            error = number + "bad inner path '" + path +
                    "': folders are separated by one backslash, and no part is empty, '.', "
                    "'..' or ends in a space or a dot";
            return false;
        }
        // The set keeps each offending character once, in ascending order: "a:b*c:" is shown as
        // '*' ':'.
        std::set<char> bad;
        for (const char c : path)
            if (kForbidden.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
                bad.insert(c);
        if (!bad.empty()) {
            std::string shown;
            for (const char c : bad) {
                if (!shown.empty())
                    shown += ' ';
                shown += Quoted(c);
            }
            error = number + "inner path '" + path + "' holds " + shown +
                    "; a Windows file name cannot hold / : * ? \" < > | or control characters "
                    "(folders are separated by backslashes)";
            return false;
        }
        // Counts bytes of the path as stored, backslashes included.
        if (path.size() > kLongestInnerPath) {
            error = number + "inner path of " + std::to_string(path.size()) +
                    " characters; at most " + std::to_string(kLongestInnerPath) +
                    ", so that the temporary folders' paths stay within Windows' 259 characters";
            return false;
        }
        // emplace keeps the first row's number, so at->second names the earlier row. Rows 2 and 5
        // with archive X and paths a\B.txt and A\b.TXT fail at row 5, naming row 2.
        const auto [at, fresh] = seen.emplace(std::pair(row.archive, Upper(path)), i + 1);
        if (!fresh) {
            error = number + "'" + row.archive + "\t" + path + "' repeats row " +
                    std::to_string(at->second) +
                    " (inner paths are compared without regard to letter case, as Windows does)";
            return false;
        }
    }
    return true;
}

bool ParseArchiveList(std::string_view text, std::vector<std::string>& archives,
                      std::string& error) {
    archives.clear();
    std::set<std::string> seen;
    // There are no '#' comment lines here: every non-blank line is a name.
    for (const std::string_view line : Lines(text)) {
        if (IsBlank(line))
            continue;
        const std::string name(line);
        // Backslash is refused because a base name is a single file name, not a path.
        if (!IsAscii(name) || BadPart(name) || std::any_of(name.begin(), name.end(), [](char c) {
                return c == '\\' || kForbidden.find(c) != std::string_view::npos ||
                       static_cast<unsigned char>(c) < 32;
            })) {
            error = "archive '" + name +
                    "' is not a name a file can bear (plain ASCII, none of \\ / : * ? \" < > | "
                    "or control characters, not ending in a space or a dot)";
            return false;
        }
        // Repeats are judged on the upper-cased name, but the name is stored as written, and
        // CheckRows matches rows against that case exactly.
        if (!seen.insert(Upper(name)).second) {
            error = "archive '" + name + "' is named twice (letter case aside)";
            return false;
        }
        archives.push_back(name);
    }
    if (archives.empty()) {
        error = "the archive list is empty; a patch asks for at least one archive";
        return false;
    }
    return true;
}

std::string ManifestText(const std::vector<ManifestRow>& rows) {
    std::string text;
    for (const ManifestRow& row : rows)
        text += row.archive + "\t" + row.innerPath + "\n";
    return text;
}

std::string ArchiveListText(const std::vector<std::string>& archives) {
    std::string text;
    for (const std::string& name : archives)
        text += name + "\n";
    return text;
}

std::optional<std::int64_t> ParsePatchTime(std::string_view text) {
    // Only trailing '\n' and '\r' are dropped, so BuildPatcher's decimal followed by "\n" reads
    // back. Spaces or a sign make the parse fail.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // At most 12 digits keeps value below 10^12, far from int64 overflow, before the range test.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kEarliestTime || value >= kLatestTime)
        return std::nullopt;
    return value;
}

}  // namespace patch
