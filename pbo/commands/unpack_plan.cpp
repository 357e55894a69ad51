#include "commands/unpack_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "archive/archive_checks.h"
#include "core/entry_name.h"
#include "disk/file_identity.h"
#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "disk/output_folder.h"
#include "disk/own_files.h"
#include "disk/system_path.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNamedAtMost = 20;

// The folder to unpack into must be one, or not yet exist: false (reported) for a
// file there, the archive itself above all.
bool CheckFolderIsOne(const fs::path& archive, const fs::path& folder) {
    if (folder.empty()) {
        ReportError(archive, "the name of the folder to unpack into is empty; give one");
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(SystemPath(folder), ec);
    if (!fs::exists(status) || fs::is_directory(status))
        return true;
    if (fs::equivalent(SystemPath(folder), SystemPath(archive), ec))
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
void MarkUnwritableNames(const std::vector<core::EntryRecord>& entries, const fs::path& archive,
                         const Options& options, UnpackPlan& plan) {
    EntryNames firstOfName(kNamesIgnoreCase);  // by the name as this system compares it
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
        const std::size_t first = firstOfName.addFirst(name, i);
        if (first == i)
            continue;
        // Two entries that would be one file here, by the very same name or by
        // names that differ only in letter case, are never one silently dropped;
        // --force lets the later win, as in the library.
        const std::string& earlier = plan.files[first];
        const bool sameName = earlier == name;
        if (options.force) {
            plan.entries[i] = Plan::Replace;
            ReportWarning(archive, "entry " + EscapedName(name) + " " +
                                       (sameName ? SameNameText(entries[i], first)
                                                 : "differs from " + EscapedName(earlier) +
                                                       " only in letter case") +
                                       "; the later replaces the earlier (--force)");
            continue;
        }
        if (sameName) {
            plan.entries[i] = Plan::Duplicate;
            ++plan.duplicates;
            ReportError(archive, "skipped entry " + EscapedName(name) + ": entry " +
                                     std::to_string(i + 1) + " " + SameNameText(entries[i], first) +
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
    EntryNames fileOfName(kNamesIgnoreCase);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (plan.writes(i))
            fileOfName.set(plan.files[i], i);
    // For each file that stands where a folder must go: the entries under it.
    std::map<std::size_t, std::vector<std::size_t>> under;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (!plan.writes(j))
            continue;
        if (const auto file = fileOfName.fileInTheWay(plan.files[j]))
            under[*file].push_back(j);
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
bool CheckExisting(const std::vector<core::EntryRecord>& entries, const fs::path& archive,
                   const fs::path& folder, const Options& options, UnpackPlan& plan) {
    // The archive being read is never written over, whatever name reaches it.
    const auto archiveFile =
        IsStandardStream(Utf8FromPath(archive)) ? std::nullopt : IdentityOf(archive);
    const auto isArchive = [&](std::string_view relative) {
        std::string path(relative);
        std::replace(path.begin(), path.end(), '\\', '/');
        return IsFile(folder / PathFromUtf8(path), archiveFile);
    };
    const std::string archiveText = "the archive being unpacked";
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
                const bool self = !link && isArchive(blocked);
                const std::string conflict = EscapedName(blocked) + " is " +
                                             (link   ? "a link (not followed)"
                                              : self ? archiveText
                                                     : "a file") +
                                             " where the folder of " +
                                             EscapedName(entries[i].name) + " must go";
                conflicts.push_back(conflict);
                if (link || self)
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
        if (isArchive(plan.files[i])) {
            if (listed.insert(plan.files[i]).second) {
                conflicts.push_back(EscapedName(plan.files[i]) + " is " + archiveText +
                                    " where the file " + EscapedName(entries[i].name) +
                                    " would go");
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
            "file, nor the archive being read written over, even with --force (--keep skips "
            "their entries)");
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

}  // namespace

bool PlanUnpack(const std::vector<core::EntryRecord>& entries, bool hasProductBlock,
                const fs::path& archive, const fs::path& folder,
                const std::vector<std::string>& patterns, const Options& options,
                UnpackPlan& plan) {
    if (!CheckFolderIsOne(archive, folder) || !Select(entries, patterns, archive, plan))
        return false;
    plan.writeProductBlock = patterns.empty() && hasProductBlock;
    MarkUnwritableNames(entries, archive, options, plan);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (plan.writes(i) && plan.files[i] != entries[i].name)
            ReportWarning(archive, "entry " + EscapedName(entries[i].name) + " written as " +
                                       EscapedName(plan.files[i]) +
                                       ": its name is the tool's own, and pack takes it back");
    }
    return CheckFileFolderClashes(entries, archive, options, plan) &&
           CheckExisting(entries, archive, folder, options, plan);
}

}  // namespace pbo
