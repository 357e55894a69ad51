#include <algorithm>
#include <iostream>
#include <map>

#include "archive/archive_edit.h"
#include "archive/archive_output.h"
#include "archive/entry_selection.h"
#include "archive/pack_rules.h"
#include "commands/commands.h"
#include "disk/file_time.h"
#include "disk/native_names.h"
#include "disk/own_files.h"
#include "disk/system_error.h"
#include "disk/system_path.h"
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

// `path` from the folder `base` (both absolute and normal), as lexically_relative
// gives it, with the folder names compared as this system compares them: on
// Windows "z:\mods\m" holds "Z:\Mods\m\a.sqf".
fs::path RelativeToBase(const fs::path& path, const fs::path& base) {
#ifdef _WIN32
    // The parts the two share in all but letter case are spelt as in `base`.
    fs::path spelt;
    auto part = path.begin();
    for (auto b = base.begin(); part != path.end() && b != base.end(); ++part, ++b) {
        if (!SameFileName(Utf8FromPath(*part), Utf8FromPath(*b)))
            break;
        spelt /= *b;
    }
    for (; part != path.end(); ++part)
        spelt /= *part;
    return spelt.lexically_relative(base);
#else
    return path.lexically_relative(base);
#endif
}

// The files `operands` name, each with its entry name: the path from the base
// folder, or options.entryName for the one file given. A folder gives every file
// under it as pack would take them in. False when one cannot be added (reported).
bool CollectFiles(const std::vector<std::string>& operands, const fs::path& archive,
                  const Options& options, std::vector<ScannedFile>& files) {
    const fs::path base = PathFromUtf8(options.base.empty() ? "." : options.base);
    std::error_code ec;
    if (!fs::is_directory(SystemPath(base), ec)) {
        ReportError(base, "no such folder (--base names the folder entry names count from)");
        return false;
    }
    const fs::path baseAbsolute = fs::absolute(base).lexically_normal();
    ScanRules baseRules;
    if (!PackScanRules(base, archive, options.excludes, baseRules))
        return false;
    // Over every operand: a rule is idle only when it decided nothing in any.
    std::vector<bool> deciding(baseRules.excludes.rules().size(), false);
    for (const std::string& operand : operands) {
        fs::path path = PathFromUtf8(operand);
        if (!path.has_filename() && path.has_parent_path())
            path = path.parent_path();  // "scripts/" is the folder scripts
        const auto status = fs::status(SystemPath(path), ec);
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
        fs::path relative = RelativeToBase(fs::absolute(path).lexically_normal(), baseAbsolute);
        if (!relative.empty() && !relative.has_filename())
            relative = relative.parent_path();
        if (!named && (relative.empty() || *relative.begin() == "..")) {
            ReportError(path, "lies outside " + Utf8FromPath(base) +
                                  ", the folder entry names count from (--base sets it)");
            return false;
        }
        // What pack of the base folder would leave out is not added either: a
        // named file or folder under a pattern, or under a folder left out.
        if (const auto rule =
                named || relative == "."
                    ? std::nullopt
                    : baseRules.excludes.leavingOut(EntryNameOf(relative), fs::is_directory(status),
                                                    kNamesIgnoreCase, deciding)) {
            ReportError(path, "is left out by " + DescribeRule(baseRules.excludes.rules()[*rule]) +
                                  ", as pack of " + Utf8FromPath(base) +
                                  " would leave it out; nothing added");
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
            for (std::size_t i = 0; i < deciding.size(); ++i)
                deciding[i] = deciding[i] || scan.rulesDeciding[i];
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
                         fs::file_size(SystemPath(path), ec), 0, false};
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
    ReportIdleRules(base, baseRules.excludes, deciding);
    // One file named twice (a file and a folder above it) is added once.
    std::map<std::string, fs::path> seen;
    std::erase_if(files, [&](const ScannedFile& f) {
        const auto [it, isFirst] = seen.emplace(f.name, f.path);
        std::error_code ignored;
        return !isFirst && fs::equivalent(SystemPath(it->second), SystemPath(f.path), ignored);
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

// One file an add puts in: its entry name, and the names of the entries it
// replaces in archive order (none for a new entry; several for entries of one name
// in a damaged archive, and on Windows for names that differ from its own only in
// letter case, since there they are one file).
struct AddedFile {
    std::string name;
    std::vector<std::string> replaced;
};

// The archive's entries with `files` in: a file takes the place of the first entry
// it replaces, the others of those go; the others go where pack would put them when
// the archive is in pack's order, else after the last entry in that order.
std::vector<EditedEntry> WithFiles(const core::Header& header, std::vector<ScannedFile> files,
                                   const std::string& archive, std::vector<AddedFile>& done) {
    std::vector<EditedEntry> entries;
    std::map<std::string, std::vector<std::size_t>> placesOfName;  // by FileNameKey
    std::map<std::string, std::string> nameOfFoldedName;
    for (std::size_t i = 0; i < header.entries.size(); ++i) {
        placesOfName[FileNameKey(header.entries[i].name)].push_back(i);
        nameOfFoldedName[CaseFoldedName(header.entries[i].name)] = header.entries[i].name;
        entries.push_back({i, {}});
    }
    std::stable_sort(files.begin(), files.end(), [](const ScannedFile& a, const ScannedFile& b) {
        return ComesFirstInScan(a.name, b.name);
    });
    // Replacements first: the places are the header's until entries are inserted.
    std::vector<ScannedFile> added;
    std::vector<bool> replacedLater(header.entries.size(), false);
    for (ScannedFile& file : files) {
        const auto places = placesOfName.find(FileNameKey(file.name));
        if (places == placesOfName.end()) {
            added.push_back(std::move(file));
            continue;
        }
        AddedFile replacing{file.name, {}};
        for (const std::size_t place : places->second) {
            replacing.replaced.push_back(header.entries[place].name);
            replacedLater[place] = place != places->second.front();
        }
        entries[places->second.front()] = {EditedEntry::kNew, std::move(file)};
        done.push_back(std::move(replacing));
    }
    std::erase_if(entries, [&](const EditedEntry& e) {
        return e.kept != EditedEntry::kNew && replacedLater[e.kept];
    });
    const bool inOrder = InScanOrder(header.entries);
    for (ScannedFile& file : added) {
        if (const auto other = nameOfFoldedName.find(CaseFoldedName(file.name));
            other != nameOfFoldedName.end())
            ReportWarning(PathFromUtf8(archive),
                          "entries " + EscapedName(other->second) + " and " +
                              EscapedName(file.name) +
                              " differ only in letter case; on Windows only one of them can be "
                              "unpacked");
        done.push_back({file.name, {}});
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
    EditSettings settings;
    settings.method = options.method;
    settings.autoStore = options.autoStore;
    settings.jobs = options.jobs;
    settings.progress = options.progress;
    settings.keepBackup = !options.noBackup;
    settings.dryRun = options.dryRun;
    return settings;
}

// " (N entries of that name)" for a name `count` entries held, else nothing.
std::string SameNameCount(std::size_t count) {
    return count > 1 ? " (" + std::to_string(count) + " entries of that name)" : "";
}

// Names each entry an edit put in or took out, once it is done: on stderr as the
// tool's other messages; for --dry-run, on stdout as pack's dry run lists files.
void ReportAdded(const std::string& archive, const std::vector<AddedFile>& done, bool dryRun) {
    const fs::path path = PathFromUtf8(archive);
    for (const AddedFile& file : done) {
        if (!file.replaced.empty())
            continue;
        if (dryRun)
            std::cout << EscapedName(file.name) << '\n';
        else
            ReportChange(path, "added " + EscapedName(file.name));
    }
    for (const AddedFile& file : done) {
        // The names replaced, each once with the number of entries it was.
        std::vector<std::pair<std::string, std::size_t>> olds;
        for (const std::string& old : file.replaced) {
            const auto it = std::find_if(olds.begin(), olds.end(),
                                         [&](const auto& o) { return o.first == old; });
            if (it == olds.end())
                olds.emplace_back(old, 1);
            else
                ++it->second;
        }
        const std::string now = EscapedName(file.name);
        for (const auto& [old, count] : olds) {
            if (dryRun && old == file.name)
                std::cout << now << " (replaces "
                          << (count > 1 ? "the " + std::to_string(count) + " entries"
                                        : std::string("the entry"))
                          << " of that name)\n";
            else if (dryRun)
                std::cout << now << " (replaces " << EscapedName(old) << ")" << SameNameCount(count)
                          << '\n';
            else if (old == file.name)
                ReportChange(path, "replaced " + now + SameNameCount(count) +
                                       (count > 1 ? ", now one" : ""));
            else
                ReportChange(path, "replaced " + EscapedName(old) + SameNameCount(count) + " by " +
                                       now +
                                       ": on Windows names that differ only in letter case are "
                                       "one file");
        }
    }
    if (!dryRun)
        return;
    // As the run itself tells them: an entry replaced is not one added.
    const auto replaced = static_cast<std::size_t>(std::count_if(
        done.begin(), done.end(), [](const AddedFile& file) { return !file.replaced.empty(); }));
    const std::size_t added = done.size() - replaced;
    if (added > 0 || replaced == 0)
        std::cout << Counted(added, "entry", "entries") << " would be added to " << archive
                  << (replaced > 0 ? " and " + std::to_string(replaced) + " replaced" : "");
    else
        std::cout << Counted(replaced, "entry", "entries") << " would be replaced in " << archive;
    std::cout << " (nothing written)\n";
}

void ReportRemoved(const std::string& archive, const std::vector<std::string>& removed,
                   bool dryRun) {
    std::vector<std::pair<std::string, std::size_t>> names;  // in archive order, each once
    for (const std::string& name : removed) {
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const auto& n) { return n.first == name; });
        if (it == names.end())
            names.emplace_back(name, 1);
        else
            ++it->second;
    }
    for (const auto& [name, count] : names) {
        if (dryRun)
            std::cout << EscapedName(name) << SameNameCount(count) << '\n';
        else
            ReportChange(PathFromUtf8(archive),
                         "removed " + EscapedName(name) + SameNameCount(count));
    }
    if (dryRun)
        std::cout << Counted(removed.size(), "entry", "entries") << " would be removed from "
                  << archive << " (nothing written)\n";
}

}  // namespace

int AddToArchive(const std::string& archive, const std::vector<std::string>& paths,
                 const Options& options) {
    std::vector<ScannedFile> files;
    if (!CollectFiles(paths, PathFromUtf8(archive), options, files))
        return kExitFailure;
    if (files.empty()) {
        std::error_code ec;
        ReportWarning(PathFromUtf8(archive), fs::exists(SystemPath(PathFromUtf8(archive)), ec)
                                                 ? "no files to add; the archive is left as it is"
                                                 : "no files to add; no archive is created");
        return kExitOk;
    }
    // A missing archive is made as pack would make one of the base folder.
    EditSettings settings = EditSettingsOf(options);
    settings.createMissing = true;
    settings.productBlockFile = options.productBlock;
    settings.productBlockFolder = PathFromUtf8(options.base.empty() ? "." : options.base);
    std::vector<AddedFile> done;
    const int code = EditArchive(
        archive, settings, [&](const core::Header& header, std::vector<EditedEntry>& entries) {
            entries = WithFiles(header, std::move(files), archive, done);
            return kExitOk;
        });
    if (code != kExitOk)
        return code;
    ReportAdded(archive, done, options.dryRun);
    return kExitOk;
}

int RemoveFromArchive(const std::string& archive, const std::vector<std::string>& patterns,
                      const Options& options) {
    std::vector<std::string> removedNames;
    std::size_t entryCount = 0;
    const int code =
        EditArchive(archive, EditSettingsOf(options),
                    [&](const core::Header& header, std::vector<EditedEntry>& entries) {
                        entryCount = header.entries.size();
                        std::vector<bool> removed(header.entries.size(), false);
                        int result = kExitOk;
                        for (const std::string& pattern : patterns) {
                            // A name is the one entry it names (or the folder from the top), as
                            // cat takes it; only a pattern matches at any depth.
                            const EntryMatch match = MatchEntries(header.entries, pattern);
                            if (const std::string problem =
                                    MatchProblem(header.entries, pattern, match, /*one=*/false);
                                !problem.empty()) {
                                ReportError(PathFromUtf8(archive), problem + "; nothing removed");
                                result = kExitFailure;
                                continue;
                            }
                            for (const std::size_t i : match.entries)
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
    ReportRemoved(archive, removedNames, options.dryRun);
    if (removedNames.size() == entryCount)
        ReportWarning(PathFromUtf8(archive),
                      std::string(options.dryRun ? "every entry would be removed"
                                                 : "every entry is removed") +
                          "; the archive has no entries");
    return kExitOk;
}

}  // namespace pbo
