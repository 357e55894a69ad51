#include <algorithm>
#include <map>
#include <set>

#include "commands.h"
#include "entry_data.h"
#include "entry_name.h"
#include "exit_code.h"
#include "name_pattern.h"
#include "native_names.h"
#include "opened_archive.h"
#include "output_folder.h"
#include "progress_bar.h"
#include "read_ahead.h"
#include "report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// What becomes of each entry, and of the product block, decided in full before
// the first file is written.
enum class Plan { Skip, Write, Replace, BadName, CaseClash, Existing };

struct UnpackPlan {
    explicit UnpackPlan(std::size_t entryCount) : entries(entryCount, Plan::Skip) {}

    bool writes(std::size_t i) const {
        return entries[i] == Plan::Write || entries[i] == Plan::Replace;
    }
    std::size_t writeCount() const {
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](Plan p) {
            return p == Plan::Write || p == Plan::Replace;
        }));
    }

    std::vector<Plan> entries;
    std::size_t badNames = 0;
    std::size_t clashes = 0;
    bool writeProductBlock = false;  // the whole archive is unpacked and has one
    bool replaceProductBlock = false;
};

constexpr std::size_t kNamedAtMost = 20;

// Entries the patterns select; false (reported) when a pattern matches none.
bool Select(const std::vector<core::EntryRecord>& entries, const std::vector<std::string>& patterns,
            const fs::path& archive, UnpackPlan& plan) {
    if (patterns.empty()) {
        std::fill(plan.entries.begin(), plan.entries.end(), Plan::Write);
        return true;
    }
    for (const auto& pattern : patterns) {
        bool matched = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Archives come from Windows, where letter case does not tell names apart.
            if (MatchesEntry(pattern, entries[i].name, /*ignoreCase=*/true)) {
                plan.entries[i] = Plan::Write;
                matched = true;
            }
        }
        if (!matched) {
            ReportError(archive, "no entry matches " + EscapedName(pattern));
            return false;
        }
    }
    return true;
}

// Marks the selected entries that cannot be written under their names here: names
// that cannot be files, and names that this system cannot tell from an earlier
// one. Each is reported.
void CheckNames(const std::vector<core::EntryRecord>& entries, const fs::path& archive,
                const Options& options, UnpackPlan& plan) {
    std::map<std::string, std::size_t> firstOfName;  // by the name as this system compares it
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (plan.entries[i] == Plan::Skip)
            continue;
        const std::string& name = entries[i].name;
        std::string problem = core::EntryNameProblem(name);
        // Names are bytes: one that this system cannot hold unchanged is not
        // written under another name.
        if (problem.empty() && !HoldsNameExactly(name))
            problem = "it is not UTF-8, and this system's names cannot hold its bytes";
        if (!problem.empty()) {
            plan.entries[i] = Plan::BadName;
            ++plan.badNames;
            ReportError(archive, "skipped entry " + EscapedName(name) +
                                     ": its name cannot be a file: " + problem);
            continue;
        }
        const auto [first, isFirst] =
            firstOfName.emplace(kNamesIgnoreCase ? CaseFoldedName(name) : name, i);
        if (isFirst)
            continue;
        // A later entry of the very same name replaces the earlier one, as the
        // library's unpacker does. Names that differ only in letter case cannot
        // both be files here: never one silently dropped; --force lets the later
        // win, as in the library.
        const std::string& earlier = entries[first->second].name;
        if (earlier == name || options.force) {
            plan.entries[i] = Plan::Replace;
            if (earlier != name)
                ReportWarning(archive, "entries " + EscapedName(earlier) + " and " +
                                           EscapedName(name) +
                                           " differ only in letter case; the later replaces "
                                           "the earlier (--force)");
            continue;
        }
        plan.entries[i] = Plan::CaseClash;
        ++plan.clashes;
        ReportError(archive, "skipped entry " + EscapedName(name) + ": it differs from " +
                                 EscapedName(earlier) +
                                 " only in letter case, and this system cannot hold both "
                                 "(--force: the later wins)");
    }
}

// Nothing already in the folder is overwritten unless asked: checked for every
// entry before the first file is written, so that a refusal leaves the folder as
// it was. False (reported) when existing files stop the unpack.
bool CheckExisting(const std::vector<core::EntryRecord>& entries, const fs::path& folder,
                   const Options& options, UnpackPlan& plan) {
    std::vector<std::string> existing;
    std::set<std::string> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!plan.writes(i) || !OutputFolder::Exists(folder, entries[i].name))
            continue;
        if (listed.insert(entries[i].name).second)
            existing.push_back(entries[i].name);
        plan.entries[i] = options.force ? Plan::Replace : Plan::Existing;
    }
    if (plan.writeProductBlock && OutputFolder::Exists(folder, kProductBlockFile)) {
        existing.push_back(kProductBlockFile);
        plan.writeProductBlock = !options.keep;
        plan.replaceProductBlock = options.force;
    }
    if (!existing.empty() && !options.force && !options.keep) {
        for (std::size_t i = 0; i < existing.size() && i < kNamedAtMost; ++i)
            ReportError(folder, EscapedName(existing[i]) + " exists");
        if (existing.size() > kNamedAtMost)
            ReportError(folder, "and " + std::to_string(existing.size() - kNamedAtMost) +
                                    " more files that exist");
        ReportNote("nothing written; --force replaces existing files, --keep leaves them");
        return false;
    }
    if (!existing.empty() && options.keep)
        ReportNote(std::to_string(existing.size()) + " existing files kept (--keep)");
    return true;
}

// Writes what the plan says, reading the blocks in order: the exit code.
int WriteEntries(OpenedArchive& opened, const fs::path& archive, const fs::path& folder,
                 const Options& options, const UnpackPlan& plan) {
    const std::span<const std::uint8_t> image = opened.image();
    const auto& entries = opened.header().entries;
    OutputFolder output;
    std::string reason;
    if (!output.open(folder, reason)) {
        ReportError(folder, reason);
        return kExitFailure;
    }
    if (plan.writeProductBlock &&
        !output.write(kProductBlockFile, image.first(core::kProductBlockSize), 0,
                      plan.replaceProductBlock, reason)) {
        ReportError(folder / kProductBlockFile, reason);
        return kExitFailure;
    }

    ProgressBar progress(core::ExpandedTotal(opened.header()), options.progress);
    std::size_t written = 0;
    bool damaged = false;
    bool writeFailed = false;
    auto writeOut = [&](std::size_t index, const ReadBlock& block) {
        const core::EntryRecord& entry = entries[index];
        const core::EntryResult& result = block.result;
        if (!plan.writes(index)) {
            if (result.status == core::EntryStatus::Damaged)
                damaged = true;  // reported below with the entries it hides
            return true;
        }
        if (result.status != core::EntryStatus::Ok) {
            ReportError(archive, EscapedName(entry.name) + ": " + DescribeEntryDamage(result));
            damaged = true;
            // Contents whose block could not be read are not the entry's; contents
            // that only failed the checksum or ran into the end of the archive are
            // written, as far as they go.
            if (result.status == core::EntryStatus::Damaged)
                return false;
        }
        if (!output.write(entry.name, block.contents, entry.timeStamp,
                          plan.entries[index] == Plan::Replace, reason)) {
            ReportError(archive, EscapedName(entry.name) + ": cannot write under " +
                                     Utf8FromPath(folder) + ": " + reason);
            ReportNote("unpack stopped: " + std::to_string(written) + " of " +
                       std::to_string(plan.writeCount()) + " entries written");
            writeFailed = true;
            return false;
        }
        ++written;
        return true;
    };
    const BlocksRead read = ReadBlocksInOrder(image, entries, opened.reader().position(),
                                              options.jobs, Contents::Needed, progress, writeOut);
    if (writeFailed)
        return kExitFailure;
    progress.finish();
    const std::size_t unread = entries.size() - read.located;
    if (unread > 0) {
        ReportError(archive, std::to_string(unread) + " entries after it cannot be located");
        damaged = true;
    }
    return damaged ? kExitDamaged : kExitOk;
}

}  // namespace

int UnpackArchive(const std::string& archiveText, const std::string& folderText,
                  const std::vector<std::string>& patterns, const Options& options) {
    const fs::path archive = PathFromUtf8(archiveText);
    const fs::path folder = PathFromUtf8(folderText);
    OpenedArchive opened;
    if (const int code = opened.open(archive, ShortHeader::Refuse); code != kExitOk)
        return code;
    const auto& entries = opened.header().entries;

    UnpackPlan plan(entries.size());
    if (!Select(entries, patterns, archive, plan))
        return kExitFailure;
    plan.writeProductBlock = patterns.empty() && core::HasProductBlock(opened.image());
    CheckNames(entries, archive, options, plan);
    if (!CheckExisting(entries, folder, options, plan))
        return kExitFailure;
    const int code = WriteEntries(opened, archive, folder, options, plan);
    if (code != kExitOk && code != kExitDamaged)
        return code;
    if (plan.badNames + plan.clashes > 0) {
        ReportError(archive, std::to_string(plan.badNames + plan.clashes) + " of " +
                                 std::to_string(entries.size()) + " entries skipped (" +
                                 std::to_string(plan.badNames) + " names that cannot be files, " +
                                 std::to_string(plan.clashes) + " letter-case clashes)");
        return kExitDamaged;
    }
    return code;
}

}  // namespace pbo
