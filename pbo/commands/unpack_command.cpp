#include <algorithm>
#include <map>
#include <set>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "archive/read_ahead.h"
#include "commands/commands.h"
#include "core/entry_data.h"
#include "core/entry_name.h"
#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "disk/output_folder.h"
#include "disk/own_files.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// What becomes of each entry, and of the product block, decided in full before
// the first file is written.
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

constexpr std::size_t kNamedAtMost = 20;
constexpr const char* kDamagedSuffix = ".damaged";

// The folder to unpack into must be one, or not yet exist: false (reported) for a
// file there, the archive itself above all.
bool CheckFolderIsOne(const fs::path& archive, const fs::path& folder) {
    if (folder.empty()) {
        ReportError(archive, "the name of the folder to unpack into is empty; give one");
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status) || fs::is_directory(status))
        return true;
    if (fs::equivalent(folder, archive, ec))
        ReportError(folder, "is the archive itself; name a folder to unpack into");
    else
        ReportError(folder, "is a file, not a folder; name a folder to unpack into");
    return false;
}

// Entries the patterns select; false (reported) when a pattern matches none.
bool Select(const std::vector<core::EntryRecord>& entries, const std::vector<std::string>& patterns,
            const fs::path& archive, UnpackPlan& plan) {
    if (patterns.empty()) {
        std::fill(plan.entries.begin(), plan.entries.end(), Plan::Write);
        return true;
    }
    // Archives come from Windows, where letter case does not tell names apart:
    // beyond ASCII too ("ÜBER.txt" selects "über.txt", as cat finds it).
    std::vector<std::string> folded;
    folded.reserve(entries.size());
    for (const auto& entry : entries)
        folded.push_back(CaseFoldedName(entry.name));
    for (const auto& pattern : patterns) {
        bool matched = false;
        const std::string foldedPattern = CaseFoldedName(pattern);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (MatchesEntry(foldedPattern, folded[i], /*ignoreCase=*/false)) {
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
        const std::string& name = plan.files[i];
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
        // Two entries that would be one file here, by the very same name or by
        // names that differ only in letter case, are never one silently dropped;
        // --force lets the later win, as in the library.
        const std::string& earlier = plan.files[first->second];
        const bool sameName = earlier == name;
        if (options.force) {
            plan.entries[i] = Plan::Replace;
            ReportWarning(archive, "entry " + EscapedName(name) + " " +
                                       (sameName ? SameNameText(entries[i], first->second)
                                                 : "differs from " + EscapedName(earlier) +
                                                       " only in letter case") +
                                       "; the later replaces the earlier (--force)");
            continue;
        }
        if (sameName) {
            plan.entries[i] = Plan::Duplicate;
            ++plan.duplicates;
            ReportError(archive, "skipped entry " + EscapedName(name) + ": entry " +
                                     std::to_string(i + 1) + " " +
                                     SameNameText(entries[i], first->second) +
                                     " (--force: the later wins)");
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

// An entry that is a file where later or earlier entries need a folder of its name
// (`scripts` beside `scripts\a.sqf`; on Windows `Scripts` too) could never be
// written beside them: checked before anything is written. Without --force each
// such name is reported and false is given (nothing written); with --force the
// later in the archive wins, as for entries of one name: the file when it comes
// after every entry under its folder, else those entries, and the loser is left
// out with a warning.
bool CheckFileFolderClashes(const std::vector<core::EntryRecord>& entries, const fs::path& archive,
                            const Options& options, UnpackPlan& plan) {
    const auto key = [](const std::string& name) {
        return kNamesIgnoreCase ? CaseFoldedName(name) : name;
    };
    std::map<std::string, std::size_t> fileOfName;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (plan.writes(i))
            fileOfName[key(plan.files[i])] = i;
    // For each file that stands where a folder must go: the entries under it.
    std::map<std::size_t, std::vector<std::size_t>> under;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (!plan.writes(j))
            continue;
        const std::string& name = plan.files[j];
        for (std::size_t cut = name.find('\\'); cut != std::string::npos;
             cut = name.find('\\', cut + 1)) {
            if (const auto file = fileOfName.find(key(name.substr(0, cut)));
                file != fileOfName.end()) {
                under[file->second].push_back(j);
                break;  // a name is in the way of one folder at most once
            }
        }
    }
    if (under.empty())
        return true;
    for (const auto& [file, inside] : under) {
        const std::string fileName = EscapedName(entries[file].name);
        const std::string folderEntry = EscapedName(entries[inside.front()].name);
        const std::string others =
            inside.size() == 1
                ? ""
                : " and " + Counted(inside.size() - 1, "other entry", "other entries");
        const std::string clash = "entry " + fileName + " (entry " + std::to_string(file + 1) +
                                  ") is a file where " + folderEntry + " (entry " +
                                  std::to_string(inside.front() + 1) + ")" + others +
                                  " must have a folder of that name";
        if (!options.force) {
            ReportError(archive, clash);
            continue;
        }
        const bool fileWins = file > inside.back();
        if (fileWins) {
            for (const std::size_t j : inside)
                plan.entries[j] = Plan::Skip;
        } else {
            plan.entries[file] = Plan::Skip;
        }
        ReportWarning(archive, clash + "; the later wins, " +
                                   (fileWins ? "the file: the entries under the folder are"
                                             : "the folder: the file is") +
                                   " left out (--force)");
    }
    if (options.force)
        return true;
    ReportNote(
        "nothing written; a file and a folder of one name cannot stand side by side "
        "(--force: the later in the archive wins)");
    return false;
}

// Nothing already in the folder is overwritten unless asked: checked for every
// entry before the first file is written, so that a refusal leaves the folder as
// it was. False (reported) when existing files stop the unpack.
bool CheckExisting(const std::vector<core::EntryRecord>& entries, const fs::path& folder,
                   const Options& options, UnpackPlan& plan) {
    std::vector<std::string> conflicts;  // each named once, in entry order
    std::set<std::string> listed;
    std::set<std::string> blockers;
    // Links where folders must go, and folders where files must go: never replaced.
    std::vector<std::string> links;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!plan.writes(i))
            continue;
        // A file or link where one of the entry's folders must go.
        bool link = false;
        const std::string blocked = OutputFolder::BlockedFolder(folder, plan.files[i], link);
        if (!blocked.empty()) {
            if (blockers.insert(blocked).second) {
                const std::string conflict =
                    EscapedName(blocked) + " is " + (link ? "a link (not followed)" : "a file") +
                    " where the folder of " + EscapedName(entries[i].name) + " must go";
                conflicts.push_back(conflict);
                if (link)
                    links.push_back(conflict);
                else
                    plan.blockers.push_back(blocked);
            }
            if (options.keep)
                plan.entries[i] = Plan::Existing;
            continue;
        }
        if (!OutputFolder::Exists(folder, plan.files[i]))
            continue;
        // A folder where the entry's file must go holds files of its own: never
        // replaced, even with --force.
        if (OutputFolder::IsFolder(folder, plan.files[i])) {
            if (listed.insert(plan.files[i]).second) {
                conflicts.push_back(EscapedName(plan.files[i]) + " is a folder where the file " +
                                    EscapedName(entries[i].name) + " must go");
                links.push_back(conflicts.back());
            }
            plan.entries[i] = Plan::Existing;
            continue;
        }
        if (listed.insert(plan.files[i]).second)
            conflicts.push_back(EscapedName(plan.files[i]) + " exists");
        plan.entries[i] = options.force ? Plan::Replace : Plan::Existing;
    }
    if (plan.writeProductBlock && OutputFolder::Exists(folder, kProductBlockFile)) {
        conflicts.push_back(std::string(kProductBlockFile) + " exists");
        plan.writeProductBlock = !options.keep;
        plan.replaceProductBlock = options.force;
    }
    if (!options.force)
        plan.blockers.clear();
    if (options.force && !links.empty()) {
        for (const auto& conflict : links)
            ReportError(folder, conflict);
        ReportNote(
            "nothing written; a link is never followed or replaced, nor a folder replaced by a "
            "file, even with --force (--keep skips their entries)");
        return false;
    }
    if (!conflicts.empty() && !options.force && !options.keep) {
        for (std::size_t i = 0; i < conflicts.size() && i < kNamedAtMost; ++i)
            ReportError(folder, conflicts[i]);
        if (conflicts.size() > kNamedAtMost)
            ReportError(folder, "and " + std::to_string(conflicts.size() - kNamedAtMost) +
                                    " more files that stand in the way");
        ReportNote(
            "nothing written; --force replaces existing files (and a file where a folder must "
            "go, by the folder), --keep leaves them and skips their entries");
        return false;
    }
    if (!conflicts.empty() && options.keep)
        ReportNote(Counted(conflicts.size(), "existing file", "existing files") + " kept (--keep)");
    return true;
}

// With --force, the files and links that stand where folders must go are removed
// before anything is written. False (reported) when one cannot be.
bool RemoveBlockers(const fs::path& folder, const UnpackPlan& plan) {
    for (const std::string& blocker : plan.blockers) {
        std::string reason;
        if (!OutputFolder::RemoveBlocking(folder, blocker, reason)) {
            ReportError(folder, "cannot remove " + EscapedName(blocker) +
                                    " to make a folder there: " + reason);
            return false;
        }
        ReportWarning(folder, EscapedName(blocker) + " replaced by a folder (--force)");
    }
    return true;
}

// A damaged entry is never written under its own name, where it would look whole:
// it is reported, and with --keep-damaged its contents, as far as they could be
// read, are written as NAME.damaged. A streamed entry's contents are already in
// `streamed`, under a hidden name: that file is kept under the marked name or
// removed.
void KeepDamaged(OutputFolder& output, const fs::path& archive,
                 const std::vector<core::EntryRecord>& entries, std::size_t index,
                 const std::string& file, const ReadBlock& block, EntryFile* streamed, bool keep) {
    const core::EntryRecord& entry = entries[index];
    const std::string damage =
        EscapedName(entry.name) + ": " + BlockDamageText(entries, index, block.result);
    if (!keep) {
        if (streamed != nullptr)
            streamed->discard();
        ReportError(archive, damage + "; not written (--keep-damaged keeps what was read as " +
                                 EscapedName(file) + kDamagedSuffix + ")");
        return;
    }
    const std::string marked = file + kDamagedSuffix;
    std::string reason;
    const bool kept =
        streamed != nullptr
            ? streamed->finish(kDamagedSuffix, entry.timeStamp, /*replace=*/false, reason)
            : output.write(marked, block.contents, entry.timeStamp, /*replace=*/false, reason);
    if (kept)
        ReportError(archive, damage + "; what was read is kept as " + EscapedName(marked));
    else
        ReportError(archive, damage + "; cannot keep it as " + EscapedName(marked) + ": " + reason);
}

// Writes what the plan says, reading the blocks in order: the exit code.
//
// Entries up to kHeldAtMost are expanded ahead on other threads into buffers and
// written from them here, which keeps archives of many small entries quick; larger
// ones are expanded here, a chunk at a time, into a file under a hidden name that
// takes the entry's name only once its checksum is known to be right, so memory
// stays bounded whatever an entry's size. Entries not selected are stepped over,
// not expanded, where the data sizes allow (read_ahead.h).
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
    auto failWrite = [&](const core::EntryRecord& entry) {
        ReportError(archive, EscapedName(entry.name) + ": cannot write under " +
                                 Utf8FromPath(folder) + ": " + reason);
        ReportNote("unpack stopped: " + std::to_string(written) + " of " +
                   std::to_string(plan.writeCount()) + " entries written");
        writeFailed = true;
        return false;
    };
    EntryFile streamed;  // the streamed entry being written, if any
    bool streaming = false;
    auto open = [&](std::size_t index, ChunkSink& sink) {
        if (!output.create(plan.files[index], plan.entries[index] == Plan::Replace, streamed,
                           reason))
            return failWrite(entries[index]);
        streaming = true;
        sink = [&, index](std::span<const std::uint8_t> bytes) {
            return streamed.append(bytes, reason) || failWrite(entries[index]);
        };
        return true;
    };
    bool restTold = false;  // a cut or unreadable block told, with the entries after it
    auto writeOut = [&](std::size_t index, const ReadBlock& block) {
        const core::EntryRecord& entry = entries[index];
        const core::EntryResult& result = block.result;
        EntryFile* const file = streaming ? &streamed : nullptr;
        streaming = false;
        const bool hidesRest =
            EndsInsideBlock(result) || result.status == core::EntryStatus::Damaged;
        if (!plan.writes(index) || (restTold && result.status != core::EntryStatus::Ok)) {
            if (file != nullptr)
                file->discard();
            if (result.status == core::EntryStatus::Damaged && !restTold)
                ReportError(archive, EscapedName(entry.name) + ": " +
                                         BlockDamageText(entries, index, result));
            damaged = damaged || result.status == core::EntryStatus::Damaged || restTold;
            restTold = restTold || result.status == core::EntryStatus::Damaged;
            return result.status != core::EntryStatus::Damaged;
        }
        if (result.status != core::EntryStatus::Ok) {
            damaged = true;
            restTold = hidesRest;
            KeepDamaged(output, archive, entries, index, plan.files[index], block, file,
                        options.keepDamaged);
            // A block that could not be read hides where the next one starts.
            return result.status != core::EntryStatus::Damaged;
        }
        const bool replace = plan.entries[index] == Plan::Replace;
        const bool ok = file != nullptr ? file->finish("", entry.timeStamp, replace, reason)
                                        : output.write(plan.files[index], block.contents,
                                                       entry.timeStamp, replace, reason);
        if (!ok)
            return failWrite(entry);
        ++written;
        return true;
    };
    ReadOptions reading;
    reading.contents = Contents::Needed;
    reading.wanted.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        reading.wanted[i] = plan.writes(i);
    reading.open = open;
    reading.tail = kToleratedTail;
    const BlocksRead read = ReadBlocksInOrder(image, entries, opened.reader().position(),
                                              options.jobs, reading, progress, writeOut);
    if (writeFailed)
        return kExitFailure;
    progress.finish();
    const std::size_t unread = entries.size() - read.located;
    if (restTold) {
        damaged = true;  // told with the block that hides them
    } else if (unread > 0) {
        ReportError(archive, Counted(unread, "entry", "entries") + " cannot be located");
        damaged = true;
    } else if (const std::size_t leftover = image.size() - read.end; leftover > kToleratedTail) {
        ReportError(archive, LeftoverText(leftover));
        damaged = true;
    } else if (leftover > 0) {
        ReportWarning(archive, LeftoverText(leftover));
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
    if (!CheckFolderIsOne(archive, folder))
        return kExitFailure;
    const auto& entries = opened.header().entries;

    UnpackPlan plan(entries);
    if (!Select(entries, patterns, archive, plan))
        return kExitFailure;
    plan.writeProductBlock = patterns.empty() && core::HasProductBlock(opened.image());
    CheckNames(entries, archive, options, plan);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (plan.writes(i) && plan.files[i] != entries[i].name)
            ReportWarning(archive, "entry " + EscapedName(entries[i].name) + " written as " +
                                       EscapedName(plan.files[i]) +
                                       ": its name is the tool's own, and pack takes it back");
    }
    if (!CheckFileFolderClashes(entries, archive, options, plan) ||
        !CheckExisting(entries, folder, options, plan) || !RemoveBlockers(folder, plan))
        return kExitFailure;
    const int code = WriteEntries(opened, archive, folder, options, plan);
    if (code != kExitOk && code != kExitDamaged)
        return code;
    if (const std::size_t skipped = plan.badNames + plan.clashes + plan.duplicates; skipped > 0) {
        ReportError(
            archive,
            std::to_string(skipped) + " of " + Counted(entries.size(), "entry", "entries") +
                " skipped (" +
                Counted(plan.badNames, "name that cannot be a file", "names that cannot be files") +
                ", " + Counted(plan.clashes, "letter-case clash", "letter-case clashes") + ", " +
                Counted(plan.duplicates, "duplicate name", "duplicate names") + ")");
        return kExitDamaged;
    }
    return code;
}

}  // namespace pbo
