#pragma once

// Entries chosen by the names and patterns a user gives: the one rule by which
// list, cat and rm take them.
// - A NAME without wildcards is the entry of that path from the top, never one of
//   that name deeper down ("config.cpp" is not "weapons\\config.cpp"): the entries
//   spelt exactly so (several only in a damaged archive), else those equal to it
//   in all but letter case, else the folder of that path from the top with all
//   under it.
// - A PATTERN with "*" or "?" matches as unpack's do (name_pattern.h), at any
//   depth.
// "/" or "\\" between folder names, and at either end of a name saying nothing
// more ("/scripts/" is "scripts"); letter case ignored, beyond ASCII too.

#include <cstddef>
#include <string>
#include <vector>

#include "core/archive_format.h"

namespace pbo {

// What one NAME or PATTERN selects.
struct EntryMatch {
    std::vector<std::size_t> entries;  // in archive order
    // A NAME that no entry spells exactly and several spell otherwise ("Config.cpp"
    // and "config.cpp" for "CONFIG.CPP"): a reading command takes them all, an edit
    // or cat is refused rather than guess.
    bool caseOnly = false;
    bool isName = false;  // no wildcards
};

EntryMatch MatchEntries(const std::vector<core::EntryRecord>& entries, const std::string& pattern);

// Why `match` of `pattern` picks no one entry for a command that takes one (or,
// with `one` false, no set of entries an edit may take): empty when it does.
std::string MatchProblem(const std::vector<core::EntryRecord>& entries, const std::string& pattern,
                         const EntryMatch& match, bool one);

struct EntrySelection {
    std::vector<bool> selected;          // one flag an entry
    std::vector<std::string> unmatched;  // why each name or pattern that selects none does
};

// The entries any of `patterns` selects (all of them for none), as list shows them.
EntrySelection SelectEntries(const std::vector<core::EntryRecord>& entries,
                             const std::vector<std::string>& patterns);

}  // namespace pbo
