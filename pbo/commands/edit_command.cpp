#include <algorithm>
#include <iostream>
#include <map>

#include "archive/archive_edit.h"
#include "archive/entry_lookup.h"
#include "archive/pack_rules.h"
#include "commands/commands.h"
#include "disk/file_time.h"
#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "disk/own_files.h"
#include "disk/system_error.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// The entry name of the path `relative` (from the base folder, "." not among its
// parts): its parts joined by "\", a root file's name as pack takes it.
std::string EntryNameOf(const fs::path& relative) {
    std::string name;
    for (const auto& part : relative) {
        if (!name.empty())
            name += '\\';
        name += Utf8FromPath(part);
    }
    return name.find('\\') == std::string::npos ? EntryNameOfRootFile(name) : name;
}

// The files `operands` name, each with its entry name: the path from the base
// folder, or options.entryName for the one file given. A folder gives every file
// under it as pack would take them in. False when one cannot be added (reported).
bool CollectFiles(const std::vector<std::string>& operands, const fs::path& archive,
                  const Options& options, std::vector<ScannedFile>& files) {
    const fs::path base = PathFromUtf8(options.base.empty() ? "." : options.base);
    std::error_code ec;
    if (!fs::is_directory(base, ec)) {
        ReportError(base, "no such folder (--base names the folder entry names count from)");
        return false;
    }
    const fs::path baseAbsolute = fs::absolute(base).lexically_normal();
    const ScanRules baseRules = PackScanRules(base, archive, options.excludes);
    for (const std::string& operand : operands) {
        fs::path path = PathFromUtf8(operand);
        if (!path.has_filename() && path.has_parent_path())
            path = path.parent_path();  // "scripts/" is the folder scripts
        const auto status = fs::status(path, ec);
        if (!fs::exists(status)) {
            ReportError(path, "no such file or folder");
            return false;
        }
        // With --as the one file's path gives no name, so it may lie anywhere.
        const bool named = !options.entryName.empty();
        if (named && fs::is_directory(status)) {
            ReportError(path, "is a folder; --as names one file");
            return false;
        }
        fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(baseAbsolute);
        if (!relative.empty() && !relative.has_filename())
            relative = relative.parent_path();
        if (!named && (relative.empty() || *relative.begin() == "..")) {
            ReportError(path, "lies outside " + Utf8FromPath(base) +
                                  ", the folder entry names count from (--base sets it)");
            return false;
        }
        if (fs::is_directory(status)) {
            ScanRules rules = baseRules;
            rules.namePrefix = relative == "." ? "" : EntryNameOf(relative) + "\\";
            ScanResult scan;
            if (!ScanFolder(path, rules, scan)) {
                ReportError(scan.failedPath, scan.reason);
                return false;
            }
            ReportLeftOut(path, scan.leftOut, options.verbose);
            files.insert(files.end(), scan.files.begin(), scan.files.end());
            continue;
        }
        if (!fs::is_regular_file(status)) {
            ReportError(path, "is neither a file nor a folder");
            return false;
        }
        if (baseRules.isOwnOutput(fs::absolute(path).parent_path(),
                                  Utf8FromPath(path.filename()))) {
            ReportError(path,
                        "is the archive, its backup or temporary file, or a file pack reads and "
                        "never packs");
            return false;
        }
        ScannedFile file{named ? std::string() : EntryNameOf(relative), path,
                         fs::file_size(path, ec), 0, false};
        if (!ec)
            LastWriteStamp(path, file.timeStamp, file.timeClamped, ec);
        if (ec) {
            ReportError(path, ReasonFromErrorCode(ec));
            return false;
        }
        if (named) {
            file.name = options.entryName;
            std::replace(file.name.begin(), file.name.end(), '/', '\\');
        }
        files.push_back(std::move(file));
    }
    // One file named twice (a file and a folder above it) is added once.
    std::map<std::string, fs::path> seen;
    std::erase_if(files, [&](const ScannedFile& f) {
        const auto [it, isFirst] = seen.emplace(f.name, f.path);
        std::error_code ignored;
        return !isFirst && fs::equivalent(it->second, f.path, ignored);
    });
    HoldTimesTo(files, options.latestTime);
    return CheckPackable(files, base);
}

bool InScanOrder(const std::vector<core::EntryRecord>& entries) {
    return std::is_sorted(entries.begin(), entries.end(),
                          [](const core::EntryRecord& a, const core::EntryRecord& b) {
                              return ComesFirstInScan(a.name, b.name);
                          });
}

// The archive's entries with `files` in: a file of an entry's name takes its place;
// the others go where pack would put them when the archive is in pack's order,
// else after the last entry in that order.
std::vector<EditedEntry> WithFiles(const core::Header& header, std::vector<ScannedFile> files,
                                   const std::string& archive) {
    std::vector<EditedEntry> entries;
    std::map<std::string, std::size_t> placeOfName;
    std::map<std::string, std::string> nameOfFoldedName;
    for (std::size_t i = 0; i < header.entries.size(); ++i) {
        placeOfName[header.entries[i].name] = i;
        nameOfFoldedName[CaseFoldedName(header.entries[i].name)] = header.entries[i].name;
        entries.push_back({i, {}});
    }
    std::stable_sort(files.begin(), files.end(), [](const ScannedFile& a, const ScannedFile& b) {
        return ComesFirstInScan(a.name, b.name);
    });
    // Replacements first: the places are the header's until entries are inserted.
    std::vector<ScannedFile> added;
    for (ScannedFile& file : files) {
        if (const auto place = placeOfName.find(file.name); place != placeOfName.end())
            entries[place->second] = {EditedEntry::kNew, std::move(file)};
        else
            added.push_back(std::move(file));
    }
    const bool inOrder = InScanOrder(header.entries);
    for (ScannedFile& file : added) {
        if (const auto other = nameOfFoldedName.find(CaseFoldedName(file.name));
            other != nameOfFoldedName.end())
            ReportWarning(PathFromUtf8(archive),
                          "entries " + EscapedName(other->second) + " and " +
                              EscapedName(file.name) +
                              " differ only in letter case; on Windows only one of them can be "
                              "unpacked");
        auto at = entries.end();
        if (inOrder)
            at = std::upper_bound(entries.begin(), entries.end(), file.name,
                                  [&](const std::string& name, const EditedEntry& e) {
                                      return ComesFirstInScan(name,
                                                              e.kept == EditedEntry::kNew
                                                                  ? e.file.name
                                                                  : header.entries[e.kept].name);
                                  });
        entries.insert(at, {EditedEntry::kNew, std::move(file)});
    }
    return entries;
}

EditSettings EditSettingsOf(const Options& options) {
    return {options.method,   options.autoStore, options.jobs,
            options.progress, !options.noBackup, options.dryRun};
}

// Names each entry an edit put in or took out, once it is done: on stderr as the
// tool's other messages; for --dry-run, on stdout as pack's dry run lists files.
// `changed` are the entries added, or removed when `removal`.
void ReportEdit(const std::string& archive, bool removal, const std::vector<std::string>& changed,
                const std::vector<std::string>& replaced, bool dryRun) {
    if (dryRun) {
        for (const auto& name : changed)
            std::cout << EscapedName(name) << '\n';
        for (const auto& name : replaced)
            std::cout << EscapedName(name) << '\n';
        std::cout << Counted(changed.size() + replaced.size(), "entry", "entries")
                  << (removal ? " would be removed from " : " would be added to ") << archive
                  << " (nothing written)\n";
        return;
    }
    for (const auto& name : changed)
        ReportChange(PathFromUtf8(archive), (removal ? "removed " : "added ") + EscapedName(name));
    for (const auto& name : replaced)
        ReportChange(PathFromUtf8(archive), "replaced " + EscapedName(name));
}

}  // namespace

int AddToArchive(const std::string& archive, const std::vector<std::string>& paths,
                 const Options& options) {
    std::vector<ScannedFile> files;
    if (!CollectFiles(paths, PathFromUtf8(archive), options, files))
        return kExitFailure;
    if (files.empty()) {
        ReportWarning(PathFromUtf8(archive), "no files to add; the archive is left as it is");
        return kExitOk;
    }
    std::vector<std::string> added;
    std::vector<std::string> replaced;
    const int code =
        EditArchive(archive, EditSettingsOf(options),
                    [&](const core::Header& header, std::vector<EditedEntry>& entries) {
                        entries = WithFiles(header, std::move(files), archive);
                        for (const EditedEntry& e : entries) {
                            if (e.kept != EditedEntry::kNew)
                                continue;
                            const bool replaces = std::any_of(
                                header.entries.begin(), header.entries.end(),
                                [&](const core::EntryRecord& r) { return r.name == e.file.name; });
                            (replaces ? replaced : added).push_back(e.file.name);
                        }
                        return kExitOk;
                    });
    if (code != kExitOk)
        return code;
    ReportEdit(archive, false, added, replaced, options.dryRun);
    return kExitOk;
}

int RemoveFromArchive(const std::string& archive, const std::vector<std::string>& patterns,
                      const Options& options) {
    std::vector<std::string> removedNames;
    std::size_t entryCount = 0;
    const int code = EditArchive(
        archive, EditSettingsOf(options),
        [&](const core::Header& header, std::vector<EditedEntry>& entries) {
            entryCount = header.entries.size();
            std::vector<bool> removed(header.entries.size(), false);
            int result = kExitOk;
            for (const std::string& pattern : patterns) {
                // A name without wildcards is the one entry (or the folder from the
                // top) it names, as cat takes it; only a pattern matches at any depth.
                std::vector<std::size_t> matched;
                std::string problem = "no entry matches " + EscapedName(pattern);
                if (HasWildcards(pattern)) {
                    for (std::size_t i = 0; i < header.entries.size(); ++i)
                        if (MatchesEntry(pattern, header.entries[i].name, /*ignoreCase=*/true))
                            matched.push_back(i);
                } else {
                    EntriesNamed(header.entries, pattern, matched, problem);
                }
                if (matched.empty()) {
                    ReportError(PathFromUtf8(archive), problem + "; nothing removed");
                    result = kExitFailure;
                }
                for (const std::size_t i : matched)
                    removed[i] = true;
            }
            for (std::size_t i = 0; i < header.entries.size(); ++i) {
                if (removed[i])
                    removedNames.push_back(header.entries[i].name);
                else
                    entries.push_back({i, {}});
            }
            return result;
        });
    if (code != kExitOk)
        return code;
    ReportEdit(archive, true, removedNames, {}, options.dryRun);
    if (removedNames.size() == entryCount)
        ReportWarning(PathFromUtf8(archive),
                      std::string(options.dryRun ? "every entry would be removed"
                                                 : "every entry is removed") +
                          "; the archive has no entries");
    return kExitOk;
}

}  // namespace pbo
