#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "archive_reader.h"
#include "commands.h"
#include "entry_name.h"
#include "exit_code.h"
#include "mapped_file.h"
#include "name_pattern.h"
#include "native_names.h"
#include "output_folder.h"
#include "progress_bar.h"
#include "read_ahead.h"
#include "report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

enum class Plan { Skip, Write, Replace, BadName, CaseClash, Existing };

constexpr std::size_t kNamedAtMost = 20;

// Entries the patterns select; false (reported) when a pattern matches none.
bool Select(const std::vector<core::EntryRecord>& entries, const std::vector<std::string>& patterns,
            const fs::path& archive, std::vector<Plan>& plan) {
    if (patterns.empty()) {
        std::fill(plan.begin(), plan.end(), Plan::Write);
        return true;
    }
    for (const auto& pattern : patterns) {
        bool matched = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Archives come from Windows, where letter case does not tell names apart.
            if (MatchesPattern(pattern, entries[i].name, /*ignoreCase=*/true)) {
                plan[i] = Plan::Write;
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

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

}  // namespace

int UnpackArchive(const std::string& archiveText, const std::string& folderText,
                  const std::vector<std::string>& patterns, const Options& options) {
    const fs::path archive = PathFromUtf8(archiveText);
    const fs::path folder = PathFromUtf8(folderText);
    MappedFile mapped;
    std::optional<core::ArchiveReader> opened;
    if (const int code = OpenArchive(archive, ShortHeader::Refuse, mapped, opened); code != kExitOk)
        return code;
    core::ArchiveReader& reader = *opened;
    const std::span<const std::uint8_t> image = mapped.bytes();
    const auto& entries = reader.header().entries;

    std::vector<Plan> plan(entries.size(), Plan::Skip);
    if (!Select(entries, patterns, archive, plan))
        return kExitFailure;

    std::size_t badNames = 0, clashes = 0;
    std::map<std::string, std::size_t> firstOfName;  // by the name as this system compares it
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (plan[i] == Plan::Skip)
            continue;
        const std::string& name = entries[i].name;
        std::string problem = core::EntryNameProblem(name);
        // Names are bytes: one that this system cannot hold unchanged is not
        // written under another name.
        if (problem.empty() && !HoldsNameExactly(name))
            problem = "it is not UTF-8, and this system's names cannot hold its bytes";
        if (!problem.empty()) {
            plan[i] = Plan::BadName;
            ++badNames;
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
            plan[i] = Plan::Replace;
            if (earlier != name)
                ReportWarning(archive, "entries " + EscapedName(earlier) + " and " +
                                           EscapedName(name) +
                                           " differ only in letter case; the later replaces "
                                           "the earlier (--force)");
            continue;
        }
        plan[i] = Plan::CaseClash;
        ++clashes;
        ReportError(archive, "skipped entry " + EscapedName(name) + ": it differs from " +
                                 EscapedName(earlier) +
                                 " only in letter case, and this system cannot hold both "
                                 "(--force: the later wins)");
    }

    // Nothing already in the folder is overwritten unless asked: checked for every
    // entry before the first file is written, so a refusal leaves the folder as it was.
    const bool writeProductBlock = patterns.empty() && core::HasProductBlock(image);
    std::vector<std::string> existing;
    std::set<std::string> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if ((plan[i] != Plan::Write && plan[i] != Plan::Replace) ||
            !OutputFolder::Exists(folder, entries[i].name))
            continue;
        if (listed.insert(entries[i].name).second)
            existing.push_back(entries[i].name);
        plan[i] = options.force ? Plan::Replace : Plan::Existing;
    }
    const bool sidecarExists = writeProductBlock && OutputFolder::Exists(folder, kProductBlockFile);
    if (sidecarExists)
        existing.push_back(kProductBlockFile);
    if (!existing.empty() && !options.force && !options.keep) {
        for (std::size_t i = 0; i < existing.size() && i < kNamedAtMost; ++i)
            ReportError(folder, EscapedName(existing[i]) + " exists");
        if (existing.size() > kNamedAtMost)
            ReportError(folder, "and " + std::to_string(existing.size() - kNamedAtMost) +
                                    " more files that exist");
        ReportNote("nothing written; --force replaces existing files, --keep leaves them");
        return kExitFailure;
    }
    if (!existing.empty() && options.keep)
        ReportNote(std::to_string(existing.size()) + " existing files kept (--keep)");

    OutputFolder output;
    std::string reason;
    if (!output.open(folder, reason)) {
        ReportError(folder, reason);
        return kExitFailure;
    }
    if (writeProductBlock && !(sidecarExists && options.keep) &&
        !output.write(kProductBlockFile, image.first(core::kProductBlockSize), 0, options.force,
                      reason)) {
        ReportError(folder / kProductBlockFile, reason);
        return kExitFailure;
    }

    ProgressBar progress(ExpandedTotal(reader.header()), options.progress);
    std::size_t written = 0;
    bool damaged = false;
    bool writeFailed = false;
    auto writeOut = [&](std::size_t index, const ReadBlock& block) {
        const core::EntryRecord& entry = entries[index];
        const core::EntryResult& result = block.result;
        if (plan[index] != Plan::Write && plan[index] != Plan::Replace) {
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
        if (!output.write(entry.name, block.contents, entry.timeStamp, plan[index] == Plan::Replace,
                          reason)) {
            ReportError(archive, EscapedName(entry.name) + ": cannot write under " +
                                     Utf8FromPath(folder) + ": " + reason);
            ReportNote("unpack stopped: " + std::to_string(written) + " of " +
                       std::to_string(std::count_if(
                           plan.begin(), plan.end(),
                           [](Plan p) { return p == Plan::Write || p == Plan::Replace; })) +
                       " entries written");
            writeFailed = true;
            return false;
        }
        ++written;
        return true;
    };
    const BlocksRead read = ReadBlocksInOrder(image, entries, reader.position(), options.jobs,
                                              Contents::Needed, progress, writeOut);
    if (writeFailed)
        return kExitFailure;
    progress.finish();
    const std::size_t unread = entries.size() - read.located;
    if (unread > 0) {
        ReportError(archive, std::to_string(unread) + " entries after it cannot be located");
        damaged = true;
    }
    if (badNames + clashes > 0) {
        ReportError(archive, std::to_string(badNames + clashes) + " of " +
                                 std::to_string(entries.size()) + " entries skipped (" +
                                 std::to_string(badNames) + " names that cannot be files, " +
                                 std::to_string(clashes) + " letter-case clashes)");
        return kExitDamaged;
    }
    return damaged ? kExitDamaged : kExitOk;
}

}  // namespace pbo
