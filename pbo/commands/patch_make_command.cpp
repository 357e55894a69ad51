/*
 * Compares two folders of archive versions and turns what each archive gained or changed into the
 * rows of a patch manifest. Archives are paired by base name, and each side is read from its .pbo
 * or from an unpacked folder scanned as pack would scan it. Entries are matched by name and
 * compared by fingerprint, and only NEW's bytes are kept. Every row is checked before anything is
 * printed or written. The changes and removals are then listed with a summary, and when an output
 * folder is given, manifest.txt and files/ are written there and removed again if a write fails.
 */
#include <algorithm>
#include <iostream>
#include <map>

#include "archive/entry_contents.h"
#include "archive/pack_rules.h"
#include "commands/commands.h"
#include "disk/file_io.h"
#include "disk/folder_listing.h"
#include "disk/folder_removal.h"
#include "disk/folder_scan.h"
#include "disk/native_names.h"
#include "disk/system_path.h"
#include "patch/patch_resources.h"
#include "patch/patch_text.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

namespace {

namespace fs = std::filesystem;

// One version of an archive: its .pbo file, or the folder it was unpacked into.
struct ArchiveSide {
    fs::path path;
    // True when `path` is an unpacked folder rather than a .pbo file.
    bool folder = false;
};

// Only ASCII a to z are raised. Other bytes, UTF-8 sequences among them, pass unchanged, so "über"
// becomes "üBER".
std::string UpperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

// The archives of a folder by base name: DIR/<BASE>.pbo (any letter case of the
// extension) or, when there is none, DIR/<BASE>/ unpacked. Links are not followed.
// False (reported) when the folder cannot be listed.
bool ListSides(const std::string& dirName, std::map<std::string, ArchiveSide>& sides) {
    const fs::path dir = PathFromUtf8(dirName);
    std::error_code error;
    if (!fs::is_directory(SystemPath(dir), error)) {
        ReportError(dir, "is not a folder of archives (<BASE>.pbo or <BASE>/ unpacked)");
        return false;
    }
    std::vector<FolderItem> items;
    ListFolder(dir, items, error);
    for (const auto& item : items) {
        // Links are passed over before fs::status, which would follow them.
        if (item.isLink)
            continue;
        const fs::path path = dir / item.name;
        const fs::file_status status = fs::status(SystemPath(path), error);
        // A failed status ends the loop with `error` still set, so the whole folder is reported
        // below rather than the one item skipped.
        if (error)
            break;
        // A .pbo file sets its base outright, while a folder uses try_emplace and fills only a
        // base not yet taken. With both a.pbo and a/ present, the file wins in whichever order the
        // listing gives them.
        if (fs::is_regular_file(status) && UpperAscii(Utf8FromPath(path.extension())) ==
                                               UpperAscii(std::string(patch::kArchiveExtension)))
            sides[Utf8FromPath(path.stem())] = {path, false};
        else if (fs::is_directory(status))
            sides.try_emplace(Utf8FromPath(path.filename()), ArchiveSide{path, true});
    }
    if (error) {
        ReportError(dir, "cannot list the folder: " + ReasonFromErrorCode(error));
        return false;
    }
    return true;
}

// Every entry of one version in its order, the bytes kept when `keepBytes`. A
// folder's entries are those pack would take in, named as pack names them.
std::optional<std::vector<EntryContent>> ReadSide(const std::string& base, const ArchiveSide& side,
                                                  bool keepBytes) {
    if (!side.folder) {
        int code = kExitOk;
        return ReadEntryContents(side.path, keepBytes, code);
    }
    ScanRules rules;
    // The folder is scanned with the rules pack would use to make <BASE>.pbo beside it, so its
    // entry names match those of the packed archive.
    if (!PackScanRules(side.path, side.path.parent_path() / PathFromUtf8(base + ".pbo"), {}, rules))
        return std::nullopt;
    ScanResult scan;
    if (!ScanFolder(side.path, rules, scan)) {
        ReportError(scan.failedPath, scan.reason);
        return std::nullopt;
    }
    std::vector<EntryContent> entries;
    for (const ScannedFile& file : scan.files) {
        EntryContent entry{file.name, {}, {}};
        std::string reason;
        if (!ReadWholeFile(file.path, entry.bytes, reason)) {
            ReportError(file.path, reason);
            return std::nullopt;
        }
        // The fingerprint is taken before the bytes are dropped, so the OLD side can be compared
        // without holding its contents.
        entry.fingerprint.add(entry.bytes);
        if (!keepBytes)
            entry.bytes = {};
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The manifest's order within an archive: a folder's contents before the files
// beside it, each level compared in upper case.
bool DepthFirstBefore(const std::string& a, const std::string& b) {
    // Each name becomes (0, FOLDER) pairs followed by one (1, FILE) pair. "b\x" gives
    // [(0,"B"),(1,"X")] and "a" gives [(1,"A")]; since 0 < 1, "b\x" sorts first despite its
    // letter.
    const auto key = [](const std::string& name) {
        std::vector<std::pair<int, std::string>> parts;
        std::size_t start = 0;
        for (std::size_t end; (end = name.find('\\', start)) != std::string::npos; start = end + 1)
            parts.emplace_back(0, UpperAscii(name.substr(start, end - start)));
        parts.emplace_back(1, UpperAscii(name.substr(start)));
        return parts;
    };
    return key(a) < key(b);
}

// A change from OLD to NEW: its row, and the entry's new bytes.
struct Change {
    char mark;  // '+' added, 'M' changed
    patch::ManifestRow row;
    // Points into an entry held in MakePatch's `kept`, which must outlive the change.
    const std::vector<std::uint8_t>* bytes;
};

// The file of a row: FILES/<BASE>/<inner path>, a folder for each part.
fs::path RowFile(const fs::path& files, const patch::ManifestRow& row) {
    // For archive "a" and inner path "data\cfg.bin", this gives FILES/a/data/cfg.bin.
    fs::path path = files / PathFromUtf8(row.archive);
    std::size_t start = 0;
    for (std::size_t end; (end = row.innerPath.find('\\', start)) != std::string::npos;
         start = end + 1)
        path /= PathFromUtf8(row.innerPath.substr(start, end - start));
    return path / PathFromUtf8(row.innerPath.substr(start));
}

bool WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    // Parent folders are made first; if that fails, no file is opened and the error is reported as
    // the reason.
    fs::create_directories(SystemPath(path.parent_path()), error);
    std::string reason;
    FileWriter file;
    if (error)
        reason = ReasonFromErrorCode(error);
    else if (file.create(path, reason) && file.write(bytes, reason) && file.close(reason))
        return true;
    ReportError(path, "cannot write: " + reason);
    return false;
}

// Whether OUT can take the patch: a new folder, or an empty one (not a link).
bool IsNewOrEmptyFolder(const std::string& outName) {
    const fs::path out = PathFromUtf8(outName);
    std::error_code error;
    // symlink_status does not follow a link at OUT. A link is neither absent nor a folder, so it
    // is refused.
    const fs::file_status status = fs::symlink_status(SystemPath(out), error);
    if (!fs::exists(status))
        return true;
    std::vector<FolderItem> items;
    if (fs::is_directory(status) && ListFolder(out, items, error) && items.empty())
        return true;
    ReportError(out, "the patch goes into a new or empty folder: this is not one");
    return false;
}

// Writes OUT/manifest.txt and OUT/files/ (OUT new or empty); on a failure removes
// what it wrote.
bool WritePatchFolder(const std::string& outName, const std::vector<Change>& changes) {
    const fs::path out = PathFromUtf8(outName);
    std::error_code error;
    // Recorded before writing, so cleanup can tell whether OUT itself is removed or only what was
    // written into it.
    const bool existed = fs::exists(fs::symlink_status(SystemPath(out), error));
    std::vector<patch::ManifestRow> rows;
    for (const Change& change : changes)
        rows.push_back(change.row);
    const std::string manifest = patch::ManifestText(rows);
    bool written =
        WriteBytes(out / "manifest.txt",
                   {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
    // The loop stops at the first failed write.
    for (std::size_t i = 0; written && i < changes.size(); ++i)
        written = WriteBytes(RowFile(out / "files", changes[i].row), *changes[i].bytes);
    if (!written) {
        // A folder that existed was empty, so removing manifest.txt and files/ brings it back to
        // how it was.
        if (existed) {
            fs::remove(SystemPath(out / "manifest.txt"), error);
            RemoveTree(out / "files", error);
        } else {
            RemoveTree(out, error);
        }
    }
    return written;
}

}  // namespace

int MakePatch(const std::string& oldDir, const std::string& newDir, const Options& options) {
    // OUT is checked first, so a refusal comes before any archive is read.
    if (options.patchOut && !IsNewOrEmptyFolder(*options.patchOut))
        return kExitFailure;
    std::map<std::string, ArchiveSide> before, after;
    if (!ListSides(oldDir, before) || !ListSides(newDir, after))
        return kExitFailure;

    // Every version read and every row checked before anything is written.
    std::vector<std::vector<EntryContent>> kept;  // NEW's entries, which rows point into
    // Reserved for every NEW archive, so `kept` never grows past its capacity while changes point
    // into its entries.
    kept.reserve(after.size());
    std::vector<Change> changes;
    std::vector<patch::ManifestRow> removed;
    std::vector<std::string> archives;
    // The map is walked in base-name order, so archives and their changes come out sorted by base.
    for (const auto& [base, side] : after) {
        const auto old = before.find(base);
        if (old == before.end()) {
            ReportWarning(side.path, "left out: " + oldDir +
                                         " has no archive of this name, and a patch only lays "
                                         "files over an archive the player has");
            continue;
        }
        // OLD is read without bytes, because only its fingerprints are compared.
        auto oldEntries = ReadSide(base, old->second, false);
        if (!oldEntries)
            return kExitFailure;
        auto newEntries = ReadSide(base, side, true);
        if (!newEntries)
            return kExitFailure;
        kept.push_back(std::move(*newEntries));
        // A later entry of one name stands for it, as in an unpack.
        std::map<std::string, const EntryContent*> was, now;
        for (const EntryContent& entry : *oldEntries)
            was[entry.name] = &entry;
        for (const EntryContent& entry : kept.back())
            now[entry.name] = &entry;
        std::vector<Change> own;
        // With OLD {a, b} and NEW {b changed, c}, this gives 'M' b and '+' c, and a goes to
        // `removed`.
        for (const auto& [name, entry] : now) {
            const auto it = was.find(name);
            if (it == was.end())
                own.push_back({'+', {base, name}, &entry->bytes});
            else if (!(it->second->fingerprint == entry->fingerprint))
                own.push_back({'M', {base, name}, &entry->bytes});
        }
        for (const auto& [name, entry] : was)
            if (now.find(name) == now.end())
                removed.push_back({base, name});
        // Each archive's changes are put in manifest order, while the archives stay in base order.
        std::sort(own.begin(), own.end(), [](const Change& a, const Change& b) {
            return DepthFirstBefore(a.row.innerPath, b.row.innerPath);
        });
        // Only archives with at least one row are named to CheckRows.
        if (!own.empty())
            archives.push_back(base);
        changes.insert(changes.end(), own.begin(), own.end());
    }
    for (const auto& [base, side] : before)
        if (after.find(base) == after.end())
            ReportWarning(side.path, "not in " + newDir + ": a patch cannot remove an archive");

    std::vector<patch::ManifestRow> rows;
    for (const Change& change : changes)
        rows.push_back(change.row);
    std::string error;
    // CheckRows is skipped when there are no rows; that case is reported below as nothing to
    // patch.
    if (!rows.empty() && !patch::CheckRows(rows, archives, error)) {
        ReportError(PathFromUtf8(newDir), "an entry cannot be a row of a patch: " + error);
        return kExitFailure;
    }

    for (const Change& change : changes)
        std::cout << change.mark << ' ' << change.row.archive << '\t'
                  << EscapedName(change.row.innerPath) << '\n';
    for (const patch::ManifestRow& row : removed)
        std::cout << "- " << row.archive << '\t' << EscapedName(row.innerPath) << '\n';
    const auto added = static_cast<std::size_t>(std::count_if(
        changes.begin(), changes.end(), [](const Change& c) { return c.mark == '+'; }));
    // With 5 changes of which 2 are added, 1 removal and 2 archives, this prints "2 added, 1
    // removed, 3 changed; 5 rows for 2 archives".
    std::cout << added << " added, " << removed.size() << " removed, " << changes.size() - added
              << " changed; " << Counted(rows.size(), "row", "rows") << " for "
              << Counted(archives.size(), "archive", "archives") << '\n';
    if (!removed.empty())
        ReportNote(Counted(removed.size(), "entry", "entries") +
                   " removed: a patch lays files over an archive and cannot remove " +
                   (removed.size() == 1 ? "it" : "them") + "; the patched archives keep " +
                   (removed.size() == 1 ? "it" : "them"));
    // Having no rows is a failure, even though the listing has been printed.
    if (rows.empty()) {
        ReportNote("no entry was added or changed from " + oldDir + " to " + newDir +
                   ": there is nothing to patch");
        return kExitFailure;
    }
    // Without an output folder, the listing is the whole result.
    if (!options.patchOut)
        return kExitOk;
    if (!WritePatchFolder(*options.patchOut, changes))
        return kExitFailure;
    std::cout << *options.patchOut << ": manifest.txt and files/, for pbo patch build\n";
    return kExitOk;
}

}  // namespace pbo
