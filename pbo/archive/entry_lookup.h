#pragma once

// Entries named by the user: the one rule by which cat, and rm with a name that
// holds no wildcards, take a name.

#include <cstddef>
#include <string>
#include <vector>

#include "core/archive_format.h"

namespace pbo {

// The entry `wanted` names: "/" or "\\" between folder names; the exact name
// first, else the one name equal to it ignoring letter case. False with `problem`
// when there is none, or several that differ only in letter case.
bool FindEntry(const std::vector<core::EntryRecord>& entries, std::string wanted,
               std::size_t& index, std::string& problem);

// The entries a name without wildcards names: the entry FindEntry finds (with
// every other entry of its very name, in a damaged archive that holds several), else
// every entry under the folder of that path from the top (letter case ignored).
// Never an entry of that name deeper down: "config.cpp" is not
// "weapons\\config.cpp". False with `problem` when it names none.
bool EntriesNamed(const std::vector<core::EntryRecord>& entries, const std::string& wanted,
                  std::vector<std::size_t>& indexes, std::string& problem);

}  // namespace pbo
