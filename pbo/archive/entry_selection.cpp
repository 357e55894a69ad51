/*
 * Turns the names and patterns a user gives into entry indexes and messages. MatchEntries
 * classifies the text as a wildcard pattern or a plain name, then tries the exact spelling, then
 * the case-folded spelling, then everything under the folder of that name. MatchProblem turns the
 * result into a message for commands that need exactly one entry or at least one. SelectEntries
 * combines several patterns into one flag per entry and collects a message for each pattern that
 * selects nothing.
 */
#include "archive/entry_selection.h"

#include <algorithm>
#include <set>

#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "terminal/report.h"

namespace pbo {

EntryMatch MatchEntries(const std::vector<core::EntryRecord>& entries, const std::string& pattern) {
    EntryMatch match;
    // Folding is deferred because an exact-spelling match never needs it.
    std::vector<std::string> folded;  // the entries' names, folded when first needed
    const auto foldedName = [&](std::size_t i) -> const std::string& {
        if (folded.empty()) {
            folded.reserve(entries.size());
            for (const auto& entry : entries)
                folded.push_back(CaseFoldedName(entry.name));
        }
        return folded[i];
    };
    std::string wanted = pattern;
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    match.isName = !HasWildcards(wanted);
    if (!match.isName) {
        const std::string foldedPattern = CaseFoldedName(wanted);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (MatchesEntry(foldedPattern, foldedName(i), /*ignoreCase=*/false))
                match.entries.push_back(i);
        return match;
    }
    // Separators at either end carry no meaning: "/scripts/" becomes "scripts".
    while (!wanted.empty() && wanted.back() == '\\')
        wanted.pop_back();
    while (!wanted.empty() && wanted.front() == '\\')
        wanted.erase(0, 1);
    // A name made only of separators selects nothing, and MatchProblem reports it as empty.
    if (wanted.empty())
        return match;
    // Every record with this exact spelling is taken, since a damaged archive may hold duplicates.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted)
            match.entries.push_back(i);
    if (!match.entries.empty())
        return match;
    const std::string foldedWanted = CaseFoldedName(wanted);
    std::set<std::string> spellings;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (foldedName(i) == foldedWanted) {
            match.entries.push_back(i);
            spellings.insert(entries[i].name);
        }
    }
    if (!match.entries.empty()) {
        // Several records with the same spelling still count as one name here; only distinct
        // spellings set caseOnly.
        match.caseOnly = spellings.size() > 1;
        return match;
    }
    // With no entry of that name, the name is read as a folder: "scripts" takes "scripts\\a.sqf"
    // but not "scripts2\\a.sqf".
    const std::string folder = foldedWanted + '\\';
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (foldedName(i).starts_with(folder))
            match.entries.push_back(i);
    return match;
}

std::string MatchProblem(const std::vector<core::EntryRecord>& entries, const std::string& pattern,
                         const EntryMatch& match, bool one) {
    // The empty-name case is checked first because trimming left nothing to match.
    if (match.entries.empty() && pattern.find_first_not_of("/\\") == std::string::npos)
        return "the entry's name is empty; give one";
    if (match.entries.empty())
        return (match.isName && one ? "no entry " : "no entry matches ") + EscapedName(pattern);
    // Duplicate records of one name count as a single entry when deciding whether one entry was
    // picked.
    std::vector<std::string> names;  // each once, in archive order
    for (const std::size_t i : match.entries)
        if (std::find(names.begin(), names.end(), entries[i].name) == names.end())
            names.push_back(entries[i].name);
    if (match.caseOnly) {
        std::string listed;
        for (const auto& name : names)
            listed += (listed.empty() ? "" : ", ") + EscapedName(name);
        return "several entries match " + EscapedName(pattern) + " in all but letter case (" +
               listed + "); give the exact name";
    }
    // Without `one`, any non-empty match that is not a case-only match is acceptable.
    if (!one || names.size() == 1)
        return {};
    if (match.isName)
        return EscapedName(pattern) + " is a folder of " +
               Counted(names.size(), "entry", "entries") + "; give one entry's name";
    return EscapedName(pattern) + " matches " + Counted(names.size(), "entry", "entries") +
           "; give one entry's name";
}

EntrySelection SelectEntries(const std::vector<core::EntryRecord>& entries,
                             const std::vector<std::string>& patterns) {
    EntrySelection selection;
    // With no patterns, every entry starts selected.
    selection.selected.assign(entries.size(), patterns.empty());
    for (const std::string& pattern : patterns) {
        const EntryMatch match = MatchEntries(entries, pattern);
        if (match.entries.empty())
            selection.unmatched.push_back(MatchProblem(entries, pattern, match, /*one=*/false));
        for (const std::size_t i : match.entries)
            selection.selected[i] = true;
    }
    return selection;
}

}  // namespace pbo
