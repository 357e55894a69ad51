#pragma once

// A patch's texts and the rules every patch keeps, the same wherever they are read:
// by the patcher from its own resources, by `pbo patch build` from the author's
// files. Portable: no files, no windows.h. Each function that checks returns false
// at the first broken rule and says which in `error`, one line that names the file
// (or row) and the rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace patch {

struct ManifestRow {
    std::string archive;    // the archive's base name
    std::string innerPath;  // backslash-separated, as the entry is named in the archive
};

// The rows of a manifest text: one row a line, "<archive base name><TAB><inner
// path>", plain ASCII; blank lines and lines starting with '#' are not rows; at
// least one row. `fileName` is named in the messages ("FILE:LINE: ...").
bool ParseManifest(std::string_view text, std::string_view fileName, std::vector<ManifestRow>& rows,
                   std::string& error);

// What the patcher needs of every row: an archive of `archives`, an inner path it
// can write (single backslashes between parts, no empty, "." or ".." part nor one
// ending in a space or a dot, none of / : * ? " < > | or control characters, at most
// kLongestInnerPath characters), and no row repeating another, letter case aside.
inline constexpr std::size_t kLongestInnerPath = 160;
bool CheckRows(const std::vector<ManifestRow>& rows, const std::vector<std::string>& archives,
               std::string& error);

// The archive list, one base name a line: at least one, each a plain ASCII name a
// file can bear, none twice (letter case aside).
bool ParseArchiveList(std::string_view text, std::vector<std::string>& archives,
                      std::string& error);

// The texts as the patcher carries them: rows and names one a line, ending in "\n".
std::string ManifestText(const std::vector<ManifestRow>& rows);
std::string ArchiveListText(const std::vector<std::string>& archives);

// The patch's time: whole seconds since 1970 UTC from 1980 to 2107 (its files pass
// through DOS time stamps), in decimal.
std::optional<std::int64_t> ParsePatchTime(std::string_view text);

}  // namespace patch
