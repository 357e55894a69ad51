#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>

#include "archive/archive_output.h"
#include "archive/pack_rules.h"
#include "archive/parallel_pack.h"
#include "commands/commands.h"
#include "core/archive_writer.h"
#include "disk/file_io.h"
#include "disk/folder_scan.h"
#include "disk/native_names.h"
#include "disk/own_files.h"
#include "disk/system_error.h"
#include "disk/system_path.h"
#include "terminal/exit_code.h"
#include "terminal/interrupt.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// Why a pack has no file to take: an archive of no entries is sound, but seldom
// what was meant.
std::string NothingToPackText(const std::vector<LeftOutItem>& leftOut) {
    const bool excluded = std::any_of(leftOut.begin(), leftOut.end(), [](const LeftOutItem& item) {
        return item.kind == LeftOutKind::Excluded;
    });
    return std::string(excluded ? "every file is excluded" : "no files to pack") +
           "; the archive has no entries";
}

void PrintDryRun(const ScanResult& scan, const std::string& archive) {
    std::uint64_t total = 0;
    for (const auto& f : scan.files) {
        std::cout << EscapedName(f.name) << "  " << f.size << '\n';
        total += f.size;
    }
    std::cout << scan.files.size() << (scan.files.size() == 1 ? " file, " : " files, ") << total
              << " bytes would be packed into " << archive << " (nothing written)\n";
}

// What becomes of the archive once its temporary file is written whole: moved into
// place, or streamed out.
using Deliver = std::function<int(TemporaryArchive&)>;

// The kind of root `folder` names, which gives no archive name: a drive's root
// ("C:\", "\\?\C:\", a volume "\\?\Volume{...}\"), or a share's
// ("\\server\share", "\\?\UNC\server\share"), where the server beside it
// holds no files. "\\?\" and "\\.\" spell the same roots for the system.
// Only Windows names such roots; elsewhere the file system's root has no name.
enum class Root { None, Drive, Share };

Root RootNamed(const fs::path& folder) {
    if (!folder.has_filename())
        return Root::Drive;
#ifdef _WIN32
    const std::string text = Utf8FromPath(folder);
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (text.size() < 2 || !separator(text[0]) || !separator(text[1]))
        return Root::None;
    std::vector<std::string> parts;  // the names after the leading "\\"
    for (std::size_t at = 2; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && !separator(text[end]))
            ++end;
        if (end > at)
            parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (parts.empty() || (parts[0] != "?" && parts[0] != "."))
        return parts.size() <= 2 ? Root::Share : Root::None;
    if (parts.size() >= 2 && CaseFoldedName(parts[1]) == CaseFoldedName("UNC"))
        return parts.size() <= 4 ? Root::Share : Root::None;
    return parts.size() <= 2 ? Root::Drive : Root::None;
#else
    return Root::None;
#endif
}

// Refuses (reported) a folder to pack that is none.
bool IsFolderToPack(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::status(SystemPath(folder), ec);
    if (!fs::exists(status)) {
        ReportError(folder, "no such folder");
        return false;
    }
    if (!fs::is_directory(status)) {
        ReportError(folder, "is a file, not a folder; pack takes the folder to pack");
        return false;
    }
    return true;
}

// What the temporary file is for: copied out to a stream (held open and locked
// until then), or renamed to the archive, taking the permission bits (on Linux
// the owner and group too) of an archive it replaces, as an edit does: packed
// again, a private archive stays private. A new archive has the usual mode.
enum class Written { Staged, Installed };

// Packs the folder into a temporary file beside `archive` (the file written, also
// the one name never packed), then hands it to `deliver`. Without `deliver` it is
// a dry run, listed as `dryRunName`.
int PackInto(const fs::path& folder, const fs::path& archive, const Options& options,
             Written written, const Deliver& deliver, const std::string& dryRunName = {}) {
    // The archive, its backup and its temporary files are never packed, even when
    // they lie inside the folder being packed; nor are the tool's own files at the
    // folder's root.
    ScanRules rules;
    if (!PackScanRules(folder, archive, options.excludes, rules))
        return kExitFailure;
    ScanResult scan;
    if (!ScanFolder(folder, rules, scan)) {
        ReportError(scan.failedPath, scan.reason);
        return kExitFailure;
    }
    ReportIdleRules(folder, rules.excludes, scan.rulesDeciding);
    ReportLeftOut(folder, scan.leftOut, options.verbose);
    HoldTimesTo(scan.files, options.latestTime);
    if (!CheckPackable(scan.files, folder))
        return kExitFailure;
    if (scan.files.empty())
        ReportWarning(folder, NothingToPackText(scan.leftOut));

    WarnIfPastEntryLimit(scan.files.size(), archive);
    std::vector<std::uint8_t> productBlock;
    if (!LoadProductBlock(folder, options.productBlock, productBlock))
        return kExitFailure;
    const auto& files = scan.files;
    std::vector<core::EntryRecord> records;
    std::vector<fs::path> sources;
    std::uint64_t total = 0;
    for (const auto& f : files) {
        sources.push_back(f.path);
        records.push_back(core::PackedRecord(f.name, static_cast<std::size_t>(f.size), f.timeStamp,
                                             options.method));
        total += f.size;
    }
    const std::vector<std::uint8_t> header = core::PackedHeader(productBlock, records);
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), sources, archive))
        return kExitFailure;
    if (!deliver) {
        PrintDryRun(scan, dryRunName);
        return kExitOk;
    }

    TemporaryArchive temporary(archive);
    std::error_code ec;
    if (written == Written::Installed && fs::is_regular_file(fs::status(SystemPath(archive), ec)))
        temporary.keepPermissionsOf(archive);
    if (!temporary.begin(header))
        return kExitFailure;
    ProgressBar progress(total, options.progress);
    if (!WriteDataBlocks(files, options.method, options.autoStore, options.jobs, records,
                         temporary.file(), archive, progress))
        return kExitFailure;
    if (!temporary.finish(productBlock, records, sources, written == Written::Staged))
        return kExitFailure;
    progress.finish();
    return deliver(temporary);
}

// The archive's header is written last, over its start, so it is packed into a
// file in the temporary folder first and then copied out in pieces (memory stays
// one piece, whatever the archive's size). The file is held, open and locked, until
// it goes when this returns or unwinds; one that a killed run left is removed by
// the next (archive_output.h). `write` sends out the staged archive: false when it
// could not (reported by it, or `reason` says why).
int PackStaged(const std::string& folderText, const Options& options, const std::string& named,
               const std::function<bool(const fs::path&, std::string&)>& write) {
    std::error_code ec;
    const fs::path temporaryFolder = fs::temp_directory_path(ec);
    if (ec) {
        ReportError(named, "no folder for a temporary file: " + ReasonFromErrorCode(ec));
        return kExitFailure;
    }
    if (!IsFolderToPack(PathFromUtf8(folderText)))
        return kExitFailure;
    return PackInto(PathFromUtf8(folderText), temporaryFolder / "pbo-standard-output.pbo", options,
                    Written::Staged, [&](TemporaryArchive& staged) {
                        std::string reason;
                        if (write(staged.path(), reason))
                            return kExitOk;
                        if (!reason.empty())
                            ReportError(staged.path(), reason);
                        return kExitFailure;
                    });
}

int PackToStandardOutput(const std::string& folderText, const Options& options) {
    // As tar and zstd do: an archive on a terminal is only noise.
    if (IsTerminal(stdout)) {
        ReportError("standard output",
                    "is a terminal; send the archive to a file or a pipe instead");
        return kExitFailure;
    }
    return PackStaged(folderText, options, "standard output", CopyToStdout);
}

// A pipe or a device named as the archive is written to as a stream, as "-" is:
// moving it aside would leave its reader with nothing (and, as root, move a device
// node). Only a regular file is replaced and kept as ARCHIVE.bak.
int PackToStream(const std::string& folderText, const fs::path& archive, const Options& options) {
    StreamWriter out;
    std::string reason;
    if (!out.open(archive, reason)) {
        ReportError(archive, "cannot open: " + reason);
        return kExitFailure;
    }
    if (IsTerminal(out.stream())) {
        ReportError(archive, "is a terminal; send the archive to a file or a pipe instead");
        return kExitFailure;
    }
    return PackStaged(folderText, options, Utf8FromPath(archive),
                      [&](const fs::path& staged, std::string& why) {
                          std::string failure;
                          if (!out.copyFrom(staged, why, failure)) {
                              if (!failure.empty())
                                  ReportError(archive, "cannot write: " + failure);
                              return false;
                          }
                          return true;
                      });
}

}  // namespace

std::string ArchiveBesideFolder(const std::string& folderText, std::string& why) {
    fs::path folder = PathFromUtf8(folderText);
    // "mods/mymod/" is the folder mymod.
    while (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    // ".", ".." and a drive's current folder ("C:") name their folder only once
    // resolved; the name the user gave is kept otherwise, links and all.
    if (const fs::path last = folder.filename();
        last.empty() || last == "." || last == ".." || !folder.has_relative_path()) {
        std::error_code ec;
        folder = fs::canonical(folder, ec);
        if (ec) {
            why = "no such folder";
            return {};
        }
    }
    const Root root = RootNamed(folder);
    if (root == Root::Drive) {
        why =
            "is the root of a drive or of the file system, which gives no archive name; "
            "name the archive: pbo pack DIR ARCHIVE";
        return {};
    }
    if (root == Root::Share) {
        why =
            "is the root of a network share, which gives no archive name; name the "
            "archive: pbo pack DIR ARCHIVE";
        return {};
    }
    fs::path archive = folder;
    archive += ".pbo";
    return Utf8FromPath(archive);
}

int PackFolder(const std::string& folderText, const std::string& archiveText,
               const Options& options) {
    if (folderText.empty() || archiveText.empty()) {
        ReportNote(std::string("pack: the ") + (folderText.empty() ? "folder's" : "archive's") +
                   " name is empty; give one");
        return kExitFailure;
    }
    if (IsStandardStream(archiveText) && !options.dryRun)
        return PackToStandardOutput(folderText, options);
    const fs::path folder = PathFromUtf8(folderText);
    const fs::path archive = PathFromUtf8(archiveText);
    if (!IsFolderToPack(folder))
        return kExitFailure;
    std::error_code ec;
    // Without this check the existing-archive step would move a folder aside.
    const auto archiveStatus = fs::status(SystemPath(archive), ec);
    if (fs::is_directory(archiveStatus)) {
        ReportError(archive, "is a folder, not an archive");
        return kExitFailure;
    }
    const bool stream = IsStreamFile(archive);
    if (stream && !options.dryRun)
        return PackToStream(folderText, archive, options);
    if (!stream && fs::exists(archiveStatus) && !fs::is_regular_file(archiveStatus)) {
        ReportError(archive,
                    "is neither a file, a pipe nor a character device; it is left as it is");
        return kExitFailure;
    }

    // Through a link, the archive it reaches is replaced; the link stays a link.
    const fs::path written = WrittenFile(archive);
    // Refused before anything is packed, as the run would refuse it at its end.
    if (!options.noBackup && !BackupNameFits(written))
        return kExitFailure;
    if (options.dryRun)
        return PackInto(folder, archive, options, Written::Installed, nullptr, archiveText);
    if (!IsWritable(archive, written))
        return kExitFailure;
    return PackInto(folder, written, options, Written::Installed, [&](TemporaryArchive& temporary) {
        if (!InstallArchive(temporary.path(), written, !options.noBackup))
            return kExitFailure;
        temporary.committed();
        return kExitOk;
    });
}

}  // namespace pbo
