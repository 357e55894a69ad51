/*
 * Compares two folders of add-on archives, OLD and NEW, and derives patch rows: each entry of a
 * NEW archive that is missing from the OLD archive of the same base name, or whose content differs
 * from it. ListSides maps each folder's archives by base name. ReadEntries reads each side's
 * entries in order with a content fingerprint, from a .pbo file or from an unpacked folder scanned
 * as pack would, and keeps the bytes for NEW only. MakePatch prints the rows and the entries a
 * patch cannot remove, and with --out it writes manifest.txt and files/<BASE>/<inner path> into an
 * empty folder.
 */
#include <algorithm>
#include <iostream>
#include <map>

#include "archive_checks.h"
#include "chunked_token_decoder.h"
#include "content_fingerprint.h"
#include "entry_stream.h"
#include "exit_code.h"
#include "file_io.h"
#include "folder_scan.h"
#include "native_names.h"
#include "opened_archive.h"
#include "pack_rules.h"
#include "patch_commands.h"
#include "patch_resources.h"
#include "patch_text.h"
#include "report.h"

namespace pbo {
namespace {

namespace fs = std::filesystem;

// One side of an archive, OLD or NEW: a .pbo file or the folder it was unpacked
// into, named by its base.
struct ArchiveSide {
    // The archive's name without its extension; OLD and NEW sides are matched on it.
    std::string base;
    fs::path path;
    bool folder = false;
};

bool IsArchiveFile(const fs::path& path) {
    // Only ASCII A to Z are lowered, so "Addon.PBO" gives ".pbo" before it is compared with the
    // archive extension.
    std::string extension = Utf8FromPath(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension == patch::kArchiveExtension;
}

// The archives of a folder by base name: DIR/<BASE>.pbo or, failing that,
// DIR/<BASE>/ unpacked. False (reported) when the folder cannot be listed.
bool ListSides(const fs::path& dir, std::map<std::string, ArchiveSide>& sides) {
    // A .pbo file always wins over a folder of the same base: the file is assigned outright, while
    // the folder is only placed when the base is still free, whatever order the listing gives.
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) {
        ReportError(dir, "cannot list the folder: " + error.message());
        return false;
    }
    for (const fs::directory_entry& item : it) {
        std::error_code kind;
        if (item.is_regular_file(kind) && IsArchiveFile(item.path())) {
            // stem drops the extension, so "addon.pbo" gives the base "addon".
            const std::string base = Utf8FromPath(item.path().stem());
            sides[base] = {base, item.path(), false};
        } else if (item.is_directory(kind) && !item.is_symlink(kind)) {
            const std::string base = Utf8FromPath(item.path().filename());
            sides.try_emplace(base, ArchiveSide{base, item.path(), true});
        }
    }
    return true;
}

struct Entry {
    std::string name;
    ContentFingerprint fingerprint;
    std::vector<std::uint8_t> bytes;  // kept for NEW's entries only
};

// Every entry of one side in its order (the archive's, or pack's for a folder).
// A later entry of one name stands for it, as in an unpack.
bool ReadEntries(const ArchiveSide& side, bool keepBytes, std::vector<Entry>& entries) {
    if (side.folder) {
        // Entries as pack would take them in, the tool's own files left out.
        const ScanRules rules =
            PackScanRules(side.path, side.path.parent_path() / (side.base + ".pbo"), {});
        ScanResult scan;
        if (!ScanFolder(side.path, rules, scan)) {
            ReportError(scan.failedPath, "cannot read the folder: " + scan.reason);
            return false;
        }
        for (const ScannedFile& file : scan.files) {
            Entry entry{file.name, {}, {}};
            std::string reason;
            if (!ReadWholeFile(file.path, entry.bytes, reason)) {
                ReportError(file.path, "cannot read: " + reason);
                return false;
            }
            entry.fingerprint.add(entry.bytes);
            // OLD's bytes are dropped once fingerprinted, because only NEW's bytes become
            // payloads.
            if (!keepBytes)
                entry.bytes.clear();
            entries.push_back(std::move(entry));
        }
        return true;
    }
    OpenedArchive opened;
    // A failed open returns false with no further report here; a short header is refused, not
    // read.
    if (opened.open(side.path, ShortHeader::Refuse) != kExitOk)
        return false;
    const auto& records = opened.header().entries;
    // Entry data starts where the header reader stopped, and the entries are streamed in record
    // order through one shared decoder.
    core::SpanSource in(opened.image().subspan(opened.reader().position()));
    core::ChunkedTokenDecoder decoder;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Entry entry{records[i].name, {}, {}};
        const auto result = core::StreamEntryData(
            in, records[i], decoder, [&](std::span<const std::uint8_t> bytes) {
                // Data arrives in pieces; each piece is fed to the fingerprint, and for NEW it is
                // also appended, so the kept bytes are the whole entry.
                entry.fingerprint.add(bytes);
                if (keepBytes)
                    entry.bytes.insert(entry.bytes.end(), bytes.begin(), bytes.end());
                return true;
            });
        // Any status other than Ok stops this side, and the report names the entry and the damage.
        if (result->status != core::EntryStatus::Ok) {
            ReportError(side.path,
                        EscapedName(records[i].name) + ": " + BlockDamageText(records, i, *result));
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// The file of a row under DIR/files: <BASE>/<inner path>, folders split at '\'.
fs::path RowFile(const fs::path& files, const patch::ManifestRow& row) {
    // This is the same layout BuildPatch reads payloads from: row archive "addon" with inner path
    // "data\a.paa" gives FILES/addon/data/a.paa.
    fs::path path = files / PathFromUtf8(row.archive);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = row.innerPath.find('\\', start);
        path /=
            PathFromUtf8(row.innerPath.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

}  // namespace

int MakePatch(const std::string& oldDir, const std::string& newDir,
              const std::optional<std::string>& out) {
    std::map<std::string, ArchiveSide> before, after;
    if (!ListSides(PathFromUtf8(oldDir), before) || !ListSides(PathFromUtf8(newDir), after))
        return kExitFailure;

    std::vector<patch::ManifestRow> rows;
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::string> archives, removed;
    // std::map sorts by base name, so rows and archives come out in base-name order, not in
    // listing order.
    for (const auto& [base, side] : after) {
        const auto old = before.find(base);
        // An archive found only in NEW cannot be patched, because a patch lays files over what the
        // player already has.
        if (old == before.end()) {
            ReportWarning(side.path,
                          "no archive of that name in " + oldDir +
                              ": left out (a patch lays files over an archive the player has)");
            continue;
        }
        std::vector<Entry> oldEntries, newEntries;
        if (!ReadEntries(old->second, false, oldEntries) || !ReadEntries(side, true, newEntries))
            return kExitFailure;
        std::map<std::string, const Entry*> oldByName, newByName;
        // A later entry of a name overwrites an earlier one in these maps, so each name points at
        // its last entry, as an unpack leaves it.
        for (const Entry& entry : oldEntries)
            oldByName[entry.name] = &entry;
        for (const Entry& entry : newEntries)
            newByName[entry.name] = &entry;
        const std::size_t firstRow = rows.size();
        for (const Entry& entry : newEntries) {
            // With entries "a", "b", "a", only the second "a" passes here, and the first one is
            // skipped.
            if (newByName[entry.name] != &entry)
                continue;  // a later entry of the name stands for it
            const auto was = oldByName.find(entry.name);
            // A name present in OLD with an equal fingerprint is unchanged; every other name, new
            // or changed, becomes a row that carries a copy of NEW's bytes.
            if (was != oldByName.end() && was->second->fingerprint == entry.fingerprint)
                continue;
            rows.push_back({base, entry.name});
            payloads.push_back(entry.bytes);
        }
        // An archive joins the list only when it gave at least one row.
        if (rows.size() > firstRow)
            archives.push_back(base);
        // A name in OLD with no entry in NEW is listed as "<OLD file name>: <name>", because a
        // patch has no way to delete it.
        for (const auto& [name, entry] : oldByName)
            if (!newByName.count(name))
                removed.push_back(Utf8FromPath(old->second.path.filename()) + ": " +
                                  EscapedName(name));
    }
    // An archive present only in OLD is warned about and has no effect on the rows.
    for (const auto& [base, side] : before)
        if (!after.count(base))
            ReportWarning(side.path, "not in " + newDir + ": a patch cannot remove an archive");

    for (const std::string& row : removed)
        std::cout << "- " << row
                  << "  (removed: a patch that lays files over an archive cannot remove it)\n";
    std::string error;
    // An empty patch is a failure exit, not success.
    if (rows.empty()) {
        ReportNote("no entry was added or changed from " + oldDir + " to " + newDir +
                   ": nothing to patch");
        return kExitFailure;
    }
    // The derived rows face the same check a build applies, so a patch made here is refused before
    // anything is written.
    if (!patch::CheckRows(rows, archives, error)) {
        ReportNote("an entry cannot be a row of a patch: " + error);
        return kExitFailure;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::cout << rows[i].archive << '\t' << EscapedName(rows[i].innerPath) << '\n';
    // Without --out only the listing is printed, and the exit is success.
    if (!out) {
        std::cout << Counted(rows.size(), "row", "rows") << "; --out DIR writes them\n";
        return kExitOk;
    }

    const fs::path dir = PathFromUtf8(*out);
    std::error_code existing;
    // A folder that is missing is created below; one that exists must be empty, so old payloads
    // never mix with new ones.
    if (fs::exists(dir, existing) && !fs::is_empty(dir, existing)) {
        ReportError(dir, "the patch goes into a folder of its own: this one is not empty");
        return kExitFailure;
    }
    std::string reason;
    const std::string manifest = patch::ManifestText(rows);
    std::error_code made;
    // The error of create_directories is kept in `made` and tested first in the condition below,
    // before the manifest is created.
    fs::create_directories(dir / "files", made);
    OutputFile file;
    if (made || !file.create(dir / "manifest.txt", reason) ||
        !file.write({reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()},
                    reason) ||
        !file.close(reason)) {
        ReportError(dir / "manifest.txt", "cannot write: " + (made ? made.message() : reason));
        return kExitFailure;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const fs::path path = RowFile(dir / "files", rows[i]);
        // `made` is reused for each row's folder; it clears when the call succeeds, so only this
        // call's failure is caught.
        fs::create_directories(path.parent_path(), made);
        OutputFile payload;
        // The first payload that cannot be written stops the loop, and the files written before it
        // stay in place.
        if (made || !payload.create(path, reason) || !payload.write(payloads[i], reason) ||
            !payload.close(reason)) {
            ReportError(path, "cannot write: " + (made ? made.message() : reason));
            return kExitFailure;
        }
    }
    // The summary counts rows and the archives that have rows, for example "manifest.txt: 3 rows
    // for 1 archive".
    std::cout << Utf8FromPath(dir / "manifest.txt") << ": " << Counted(rows.size(), "row", "rows")
              << " for " << Counted(archives.size(), "archive", "archives") << "\n";
    return kExitOk;
}

}  // namespace pbo
