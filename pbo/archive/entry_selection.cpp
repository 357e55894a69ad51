#include "archive/entry_selection.h"

#include <algorithm>

#include "disk/name_pattern.h"
#include "disk/native_names.h"

namespace pbo {

EntrySelection SelectEntries(const std::vector<core::EntryRecord>& entries,
                             const std::vector<std::string>& patterns) {
    EntrySelection selection;
    selection.selected.assign(entries.size(), patterns.empty());
    std::vector<std::string> folded;
    folded.reserve(entries.size());
    for (const auto& entry : entries)
        folded.push_back(CaseFoldedName(entry.name));
    for (const std::string& pattern : patterns) {
        std::string wanted = CaseFoldedName(pattern);
        std::replace(wanted.begin(), wanted.end(), '/', '\\');
        const bool wildcards = HasWildcards(wanted);
        // A name's separators at either end say nothing more: "/scripts/" is "scripts".
        while (!wildcards && !wanted.empty() && wanted.back() == '\\')
            wanted.pop_back();
        while (!wildcards && !wanted.empty() && wanted.front() == '\\')
            wanted.erase(0, 1);
        bool any = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& name = folded[i];
            const bool match =
                wildcards ? MatchesEntry(wanted, name, /*ignoreCase=*/false)
                          : !wanted.empty() && (name == wanted || (name.starts_with(wanted) &&
                                                                   name[wanted.size()] == '\\'));
            if (match) {
                selection.selected[i] = true;
                any = true;
            }
        }
        if (!any)
            selection.unmatched.push_back(pattern);
    }
    return selection;
}

}  // namespace pbo
