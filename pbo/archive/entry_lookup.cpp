/*
 * Resolves a user's entry name against an archive's records. FindEntry tries the exact spelling
 * first, then a case-folded match that must have a single distinct spelling. EntriesNamed builds
 * on FindEntry and falls back to every entry under the named folder.
 */
#include "archive/entry_lookup.h"

#include <algorithm>
#include <set>

#include "disk/native_names.h"
#include "terminal/report.h"

namespace pbo {

bool FindEntry(const std::vector<core::EntryRecord>& entries, std::string wanted,
               std::size_t& index, std::string& problem) {
    // `wanted` is a copy, so rewriting its separators leaves the caller's string alone.
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted)
            index = i;  // the last of several, as an unpack would leave it
    // This test needs the caller to pass `index` equal to entries.size(), as EntriesNamed does.
    if (index != entries.size())
        return true;
    const std::string key = CaseFoldedName(wanted);
    // Distinct spellings are counted, so several records with one name still give a single match,
    // with `index` at the last of them.
    std::set<std::string> matching;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (CaseFoldedName(entries[i].name) == key) {
            index = i;
            matching.insert(entries[i].name);
        }
    }
    if (matching.size() == 1)
        return true;
    // When the match is refused, `index` is left at a case-folded match, which EntriesNamed uses
    // to tell this case from "no entry".
    problem = matching.empty() ? "no entry " + EscapedName(wanted)
                               : "several entries match " + EscapedName(wanted) +
                                     " in all but letter case; give the exact name";
    return false;
}

bool EntriesNamed(const std::vector<core::EntryRecord>& entries, const std::string& wanted,
                  std::vector<std::size_t>& indexes, std::string& problem) {
    std::size_t index = entries.size();
    if (FindEntry(entries, wanted, index, problem)) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == entries[index].name)
                indexes.push_back(i);
        return true;
    }
    if (index != entries.size())
        return false;  // several in all but letter case
    std::string folder = wanted;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    // Trailing separators are trimmed, so "scripts/" becomes the prefix "scripts\\"; an empty
    // folder matches nothing.
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    const std::string prefix = CaseFoldedName(folder) + '\\';
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!folder.empty() && CaseFoldedName(entries[i].name).starts_with(prefix))
            indexes.push_back(i);
    if (!indexes.empty())
        return true;
    problem = "no entry matches " + EscapedName(wanted);
    return false;
}

}  // namespace pbo
