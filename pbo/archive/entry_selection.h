#pragma once

// Entries chosen by the names and patterns a user gives a reading command (list),
// by the rule rm takes them by: a NAME without wildcards is the entry of that path
// or the folder of that path from the top with all under it ("config.cpp" is not
// "weapons\\config.cpp"); a PATTERN with "*" or "?" matches as unpack's do
// (name_pattern.h), at any depth. "/" or "\\" between folder names; letter case
// ignored, beyond ASCII too. A NAME that several entries match in all but letter
// case selects them all: nothing is changed by reading them.

#include <string>
#include <vector>

#include "core/archive_format.h"

namespace pbo {

struct EntrySelection {
    std::vector<bool> selected;          // one flag an entry
    std::vector<std::string> unmatched;  // the names and patterns that select none
};

EntrySelection SelectEntries(const std::vector<core::EntryRecord>& entries,
                             const std::vector<std::string>& patterns);

}  // namespace pbo
