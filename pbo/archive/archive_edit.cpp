#include "archive/archive_edit.h"

#include <map>

#include "archive/archive_output.h"
#include "archive/pack_rules.h"
#include "archive/parallel_pack.h"
#include "archive/verified_archive.h"
#include "core/archive_writer.h"
#include "disk/native_names.h"
#include "disk/system_path.h"
#include "terminal/exit_code.h"
#include "terminal/interrupt.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// The archive an edit starts from: its header, product block and the data blocks
// of its entries (an archive the edit creates has none).
struct EditSource {
    const core::Header& header;
    std::span<const std::uint8_t> productBlock;
    std::function<std::span<const std::uint8_t>(std::size_t)> block;
};

// Writes the edited archive into `temporary`, closed when this returns kExitOk.
int WriteEdited(const EditSource& source, const std::vector<EditedEntry>& entries,
                const fs::path& archive, TemporaryArchive& temporary,
                const EditSettings& settings) {
    // The records in the edited order, the files to pack in that order, and where
    // each of those files stands among the entries.
    std::vector<core::EntryRecord> records;
    std::vector<fs::path> sources;
    std::vector<ScannedFile> files;
    std::vector<std::size_t> placeOfFile;
    std::uint64_t total = 0;
    for (const EditedEntry& e : entries) {
        if (e.kept != EditedEntry::kNew) {
            records.push_back(source.header.entries[e.kept]);
            sources.push_back(archive);
            continue;
        }
        placeOfFile.push_back(records.size());
        files.push_back(e.file);
        records.push_back(core::PackedRecord(e.file.name, static_cast<std::size_t>(e.file.size),
                                             e.file.timeStamp, settings.method));
        sources.push_back(e.file.path);
        total += e.file.size;
    }
    const auto productBlock = source.productBlock;
    const std::vector<std::uint8_t> header = core::PackedHeader(productBlock, records);
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), sources, archive))
        return kExitFailure;

    // As pack: the header first with provisional data sizes, again at the end.
    if (!temporary.begin(header))
        return kExitFailure;
    auto& out = temporary.file();

    // The kept entries' blocks are copied as the writing reaches them: those before
    // each packed file's block, and after the last, the rest.
    std::size_t copied = 0;  // the entries written so far
    auto copyUpTo = [&](std::size_t end) {
        for (; copied < end; ++copied) {
            const std::size_t kept = entries[copied].kept;
            if (kept == EditedEntry::kNew)
                continue;
            ThrowIfInterrupted();
            std::string reason;
            if (!out.write(source.block(kept), reason)) {
                ReportError(archive, "cannot write: " + reason);
                return false;
            }
        }
        return true;
    };
    std::vector<core::EntryRecord> packedRecords;
    for (const std::size_t place : placeOfFile)
        packedRecords.push_back(records[place]);
    ProgressBar progress(total, settings.progress);
    const bool written = WriteDataBlocks(
        files, settings.method, settings.autoStore, settings.jobs, packedRecords, out, archive,
        progress, [&](std::size_t file) {
            return copyUpTo(file < placeOfFile.size() ? placeOfFile[file] : entries.size());
        });
    if (!written)
        return kExitFailure;
    for (std::size_t k = 0; k < placeOfFile.size(); ++k)
        records[placeOfFile[k]] = packedRecords[k];

    if (!temporary.finish(productBlock, records, sources))
        return kExitFailure;
    progress.finish();
    return kExitOk;
}

// Warns of the names the edited archive still holds more than one entry of (an
// archive that had them before, and an edit that did not touch them).
void WarnOfSameNames(const core::Header& header, const std::vector<EditedEntry>& entries,
                     const fs::path& archive) {
    std::map<std::string, std::size_t> count;
    for (const EditedEntry& e : entries)
        ++count[e.kept == EditedEntry::kNew ? e.file.name : header.entries[e.kept].name];
    for (const auto& [name, n] : count)
        if (n > 1)
            ReportWarning(archive, "still holds " + std::to_string(n) + " entries named " +
                                       EscapedName(name) +
                                       " (pbo rm removes them all; pbo add of a file of "
                                       "that name makes them one)");
}

}  // namespace

int EditArchive(const std::string& archiveText, const EditSettings& settings,
                const EditPlan& plan) {
    if (IsStandardStream(archiveText)) {
        ReportError("standard input", "an archive is edited in its file; give its name, not \"-\"");
        return kExitFailure;
    }
    const fs::path archive = WrittenFile(PathFromUtf8(archiveText));
    if (!IsWritable(PathFromUtf8(archiveText), archive))
        return kExitFailure;
    std::error_code ec;
    const bool creating =
        settings.createMissing && !fs::exists(fs::symlink_status(SystemPath(archive), ec));
    if (!creating && settings.keepBackup && !BackupNameFits(archive))
        return kExitFailure;
    if (!creating && !settings.productBlockFile.empty()) {
        ReportError(archive,
                    "has its product block already; --product-block gives one to an "
                    "archive add creates");
        return kExitFailure;
    }
    TemporaryArchive temporary(archive);
    if (!creating)
        temporary.keepPermissionsOf(archive);
    // The archive is let go before it is replaced: Windows renames no mapped file.
    {
        VerifiedArchive verified;
        core::Header empty;
        std::vector<std::uint8_t> newProductBlock;
        if (creating) {
            if (!LoadProductBlock(settings.productBlockFolder, settings.productBlockFile,
                                  newProductBlock))
                return kExitFailure;
        } else if (const int code =
                       verified.open(archive, settings.jobs, settings.progress, SameNames::Allow);
                   code != kExitOk) {
            return code;
        }
        const EditSource source =
            creating ? EditSource{empty, newProductBlock, {}}
                     : EditSource{verified.header(), verified.productBlock(),
                                  [&](std::size_t i) { return verified.block(i); }};
        std::vector<EditedEntry> entries;
        if (const int code = plan(source.header, entries); code != kExitOk)
            return code;
        WarnOfSameNames(source.header, entries, archive);
        WarnIfPastEntryLimit(entries.size(), archive);
        if (settings.dryRun) {
            if (creating)
                ReportChange(archive, "would be created: there is no archive of that name");
            return kExitOk;
        }
        if (const int code = WriteEdited(source, entries, archive, temporary, settings);
            code != kExitOk)
            return code;
    }
    if (!InstallArchive(temporary.path(), archive, settings.keepBackup))
        return kExitFailure;
    temporary.committed();
    if (creating)
        ReportChange(archive, "created: there was no archive of that name");
    return kExitOk;
}

}  // namespace pbo
