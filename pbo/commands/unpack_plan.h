#pragma once

// What an unpack will do with each entry, decided in full before the first file is
// written: which entries are selected, which cannot be written under their names
// here, which clash with each other or with what stands in the folder. A refusal
// leaves the folder as it was.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/archive_format.h"
#include "disk/own_files.h"

namespace pbo {

// What becomes of one entry: left out (not selected, or the loser of a clash under
// --force), written, written over what stands there (--force), or skipped for the
// reason named.
enum class Plan { Skip, Write, Replace, BadName, CaseClash, Duplicate, Existing };

struct UnpackPlan {
    explicit UnpackPlan(const std::vector<core::EntryRecord>& records)
        : entries(records.size(), Plan::Skip) {
        files.reserve(records.size());
        for (const auto& record : records)
            files.push_back(FileNameOfEntry(record.name));
    }

    bool writes(std::size_t i) const {
        return entries[i] == Plan::Write || entries[i] == Plan::Replace;
    }
    std::size_t writeCount() const {
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](Plan p) {
            return p == Plan::Write || p == Plan::Replace;
        }));
    }

    std::vector<Plan> entries;
    std::vector<std::string> files;  // each entry's name in the folder (own_files.h)
    std::size_t badNames = 0;
    std::size_t clashes = 0;
    std::size_t duplicates = 0;
    bool writeProductBlock = false;  // the whole archive is unpacked and has one
    bool replaceProductBlock = false;
    std::vector<std::string> blockers;  // files where folders must go, removed (--force)
};

// Plans the unpack of `entries` of `archive` into `folder`: the entries `patterns`
// select (all when there are none; the product block then too, when the archive
// has one), each checked as above and reported. False (reported) when nothing may
// be written: the folder is a file, a pattern matches nothing, a file and a folder
// of one name clash, or files stand in the way without --force or --keep.
bool PlanUnpack(const std::vector<core::EntryRecord>& entries, bool hasProductBlock,
                const std::filesystem::path& archive, const std::filesystem::path& folder,
                const std::vector<std::string>& patterns, const Options& options, UnpackPlan& plan);

}  // namespace pbo
