#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

#include "archive/entry_contents.h"
#include "commands/commands.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// Each entry's fingerprint by name; a later entry of one name stands for it, as
// in an unpack. Nothing when the archive cannot be read to its end (reported).
std::optional<std::map<std::string, ContentFingerprint>> ReadFingerprints(
    const std::string& archive, int& code) {
    const auto entries = ReadEntryContents(PathFromUtf8(archive), false, code);
    if (!entries)
        return std::nullopt;
    std::map<std::string, ContentFingerprint> fingerprints;
    for (const EntryContent& entry : *entries)
        fingerprints[entry.name] = entry.fingerprint;
    return fingerprints;
}

}  // namespace

int DiffArchives(const std::string& before, const std::string& after, const Options&) {
    int code = kExitOk;
    const auto a = ReadFingerprints(before, code);
    if (!a)
        return code;
    const auto b = ReadFingerprints(after, code);
    if (!b)
        return code;
    std::size_t added = 0, removed = 0, changed = 0;
    auto ia = a->begin();
    auto ib = b->begin();
    while (ia != a->end() || ib != b->end()) {
        if (ib == b->end() || (ia != a->end() && ia->first < ib->first)) {
            std::cout << "- " << EscapedName(ia->first) << '\n';
            ++removed;
            ++ia;
        } else if (ia == a->end() || ib->first < ia->first) {
            std::cout << "+ " << EscapedName(ib->first) << '\n';
            ++added;
            ++ib;
        } else {
            if (!(ia->second == ib->second)) {
                std::cout << "M " << EscapedName(ia->first) << '\n';
                ++changed;
            }
            ++ia;
            ++ib;
        }
    }
    if (added + removed + changed == 0)
        return kExitOk;
    std::cout << added << " added, " << removed << " removed, " << changed << " changed\n";
    return kExitDifferent;
}

}  // namespace pbo
