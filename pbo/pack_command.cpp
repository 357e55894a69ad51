#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "archive_writer.h"
#include "commands.h"
#include "entry_name.h"
#include "exit_code.h"
#include "file_io.h"
#include "folder_scan.h"
#include "interrupt.h"
#include "native_names.h"
#include "own_files.h"
#include "parallel_pack.h"
#include "progress_bar.h"
#include "report.h"
#include "standard_output.h"
#include "time_stamp.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
bool SameFileName(const std::string& a, const std::string& b) {
    return CaseFoldedName(a) == CaseFoldedName(b);
}
#else
bool SameFileName(const std::string& a, const std::string& b) {
    return a == b;
}
#endif

// The archive being written, under a name of its own beside the target. Until
// committed() it is removed when it goes out of scope (a failure, an interrupt),
// so nothing partial is left behind.
class TemporaryArchive {
  public:
    explicit TemporaryArchive(const fs::path& target) : path_(UniqueName(target)) {}
    ~TemporaryArchive() {
        if (committed_)
            return;
        std::string ignored;
        if (file_.isOpen())
            file_.close(ignored);
        std::error_code ec;
        fs::remove(path_, ec);
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    const fs::path& path() const { return path_; }
    OutputFile& file() { return file_; }
    void committed() { committed_ = true; }

    // True for the temporary files of `target`: "NAME.<hex>.tmp".
    static bool IsTemporaryOf(const std::string& fileName, const std::string& targetName) {
        return fileName.size() > targetName.size() + 5 &&
               SameFileName(fileName.substr(0, targetName.size() + 1), targetName + ".") &&
               fileName.ends_with(".tmp");
    }

  private:
    static fs::path UniqueName(const fs::path& target) {
        std::random_device random;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        fs::path name = target;
        name += suffix;
        return name;
    }

    fs::path path_;
    OutputFile file_;
    bool committed_ = false;
};

// The patterns of DIR/.pboignore: one a line; blank lines and lines starting
// with "#" are skipped.
std::vector<std::string> IgnoreFilePatterns(const fs::path& folder) {
    std::vector<std::string> patterns;
    std::ifstream in(folder / kIgnoreFile, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            patterns.push_back(line);
    }
    return patterns;
}

const char* LeftOutWords(LeftOutKind kind, bool plural) {
    switch (kind) {
        case LeftOutKind::EmptyFolder:
            return plural ? "empty folders" : "empty folder";
        case LeftOutKind::LinkToFolder:
            return plural ? "links to folders" : "link to a folder";
        case LeftOutKind::Special:
            return plural ? "FIFOs, sockets or devices" : "FIFO, socket or device";
        case LeftOutKind::BrokenLink:
            return plural ? "broken links" : "broken link";
        case LeftOutKind::Excluded:
            return plural ? "excluded items" : "excluded";
        case LeftOutKind::OwnOutput:
            return plural ? "files of the archive itself"
                          : "the archive itself, its backup or temporary file";
    }
    return "";
}

// Says what the scan left out: each broken link, and the empty folders, links to
// folders and special files in one line (one line each with --verbose).
void ReportLeftOut(const fs::path& folder, const std::vector<LeftOutItem>& leftOut, bool verbose) {
    std::map<LeftOutKind, std::size_t> counts;
    for (const auto& item : leftOut) {
        const bool broken = item.kind == LeftOutKind::BrokenLink;
        if (broken || verbose)
            ReportWarning(
                folder / PathFromUtf8(item.name),
                std::string(broken ? "skipped: " : "left out: ") + LeftOutWords(item.kind, false));
        else
            ++counts[item.kind];
    }
    std::string summary;
    for (const auto kind :
         {LeftOutKind::EmptyFolder, LeftOutKind::LinkToFolder, LeftOutKind::Special}) {
        if (counts[kind] == 0)
            continue;
        summary += (summary.empty() ? "" : ", ") + std::to_string(counts[kind]) + " " +
                   LeftOutWords(kind, counts[kind] != 1);
    }
    if (!summary.empty())
        ReportWarning(folder, "left out " + summary + " (--verbose names them)");
}

// Refuses what the format cannot hold or no unpack could write back; warns of
// what Windows cannot hold side by side, and of times the archive cannot hold.
bool CheckNames(const ScanResult& scan, const fs::path& folder) {
    bool ok = true;
    std::map<std::string, const ScannedFile*> byFoldedName;
    for (const auto& f : scan.files) {
        if (f.size > core::kLargestEntrySize) {
            ReportError(f.path, "file of 2 GiB or more cannot be packed (" +
                                    std::to_string(f.size) +
                                    " bytes; an archive's size fields "
                                    "are signed 32-bit, at most " +
                                    std::to_string(core::kLargestEntrySize) + ")");
            ok = false;
        }
        if (f.name.size() > core::kMaxNameLength) {
            ReportError(f.path, "relative name of " + std::to_string(f.name.size()) +
                                    " bytes is longer than the " +
                                    std::to_string(core::kMaxNameLength) + " an archive can hold");
            ok = false;
            continue;
        }
        // Refused rather than packed with a warning: such an entry could never be
        // unpacked again, by this tool or the library, on any system; the archive
        // would carry it as dead weight and every unpack would fail on it.
        const std::string problem = core::EntryNameProblem(f.name);
        if (!problem.empty()) {
            ReportError(f.path, "name cannot be unpacked as a file (it " + problem + ")");
            ok = false;
            continue;
        }
        // Warned, not refused: the archive is sound and unpacks whole on Linux, a
        // tree unpacked from an archive that already holds such a pair must still
        // repack, and the Windows unpack names each clash instead of losing one.
        const auto [other, isFirst] = byFoldedName.emplace(CaseFoldedName(f.name), &f);
        // Only a root file ".pbo-entry-NAME" beside NAME gives one name twice.
        if (!isFirst && other->second->name == f.name) {
            ReportError(f.path, "would be entry " + EscapedName(f.name) + " as " +
                                    Utf8FromPath(other->second->path) +
                                    " is; an archive holds one entry of a name");
            ok = false;
            continue;
        }
        if (!isFirst)
            ReportWarning(folder, "entries " + EscapedName(other->second->name) + " and " +
                                      EscapedName(f.name) +
                                      " differ only in letter case; on Windows only one of them "
                                      "can be unpacked");
        if (f.timeClamped)
            ReportWarning(f.path,
                          "its time lies outside what an archive can hold (1901 to "
                          "2038); stored as " +
                              FormatStampUtc(f.timeStamp));
    }
    return ok;
}

bool LoadProductBlock(const fs::path& file, std::vector<std::uint8_t>& block) {
    std::string reason;
    if (!ReadWholeFile(file, block, reason)) {
        ReportError(file, "cannot read the product block: " + reason);
        return false;
    }
    if (block.size() != core::kProductBlockSize || !core::HasProductBlock(block)) {
        ReportError(file, "not a product block: it must be 46 bytes with \"" +
                              std::string(core::kProductMark) + "\" at offset 34 (it is " +
                              std::to_string(block.size()) + " bytes)");
        return false;
    }
    return true;
}

// Removes a file the tool replaces (an older backup, an archive kept without one)
// even when it is read-only: Windows refuses to delete a read-only file, where
// Linux asks only for a writable folder, and the two builds must act alike.
void RemoveReplaced(const fs::path& path, std::error_code& ec) {
    fs::remove(path, ec);
    if (!ec)
        return;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove(path, ec);
}

// Moves the finished archive into place. An existing archive becomes the backup
// copy, replacing an older one, unless `keepBackup` is false. If the last rename
// fails, the archive is put back.
bool Install(const fs::path& temporary, const fs::path& archive, bool keepBackup) {
    std::error_code ec;
    fs::path backup = archive;
    backup += ".bak";
    const bool hadArchive = fs::exists(archive, ec);
    if (hadArchive && keepBackup) {
        RemoveReplaced(backup, ec);
        if (ec)
            return ReportError(backup, "cannot replace the backup: " + ec.message()), false;
        fs::rename(archive, backup, ec);
        if (ec)
            return ReportError(archive, "cannot rename to .bak: " + ec.message()), false;
    } else if (hadArchive) {
        RemoveReplaced(archive, ec);
        if (ec)
            return ReportError(archive, "cannot replace: " + ec.message()), false;
    }
    fs::rename(temporary, archive, ec);
    if (!ec)
        return true;
    ReportError(archive, "cannot create: " + ec.message());
    if (hadArchive && keepBackup) {
        std::error_code restore;
        fs::rename(backup, archive, restore);
    }
    return false;
}

// Refuses a header that would read back other than written (reported, naming the
// entry and the reason).
bool ReadsBackAsWritten(std::span<const std::uint8_t> header,
                        const std::vector<core::EntryRecord>& records, bool productBlock,
                        const std::vector<ScannedFile>& files, const fs::path& archive) {
    const auto problem = core::HeaderReadBackProblem(header, records, productBlock);
    if (!problem)
        return true;
    if (problem->entry < files.size())
        ReportError(files[problem->entry].path,
                    "cannot be packed as it stands: " + problem->reason +
                        " (rename it, or give the archive a product block with --product-block)");
    else
        ReportError(archive, "cannot be written: " + problem->reason);
    return false;
}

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

}  // namespace

namespace {

// The archive's header is written last, over its start, so it is packed into a
// file in the temporary folder first and then copied out in pieces (memory stays
// one piece, whatever the archive's size); the file goes when this returns or
// unwinds.
int PackToStandardOutput(const std::string& folderText, const Options& options) {
    // As tar and zstd do: an archive on a terminal is only noise.
    if (IsTerminal(stdout)) {
        ReportError("standard output",
                    "is a terminal; send the archive to a file or a pipe instead");
        return kExitFailure;
    }
    std::error_code ec;
    const fs::path temporaryFolder = fs::temp_directory_path(ec);
    if (ec) {
        ReportError("standard output", "no folder for a temporary file: " + ec.message());
        return kExitFailure;
    }
    const TemporaryArchive staged(temporaryFolder / "pbo-standard-output.pbo");
    Options toFile = options;
    toFile.noBackup = true;
    const int code = PackFolder(folderText, Utf8FromPath(staged.path()), toFile);
    if (code != kExitOk)
        return code;
    std::string reason;
    if (!CopyToStdout(staged.path(), reason)) {
        if (!reason.empty())
            ReportError(staged.path(), reason);
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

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
    std::error_code ec;
    const auto folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) {
        ReportError(folder, "no such folder");
        return kExitFailure;
    }
    if (!fs::is_directory(folderStatus)) {
        ReportError(folder, "is a file, not a folder; pack takes the folder to pack");
        return kExitFailure;
    }
    // Without this check the existing-archive step would move a folder aside.
    if (fs::is_directory(archive, ec)) {
        ReportError(archive, "is a folder, not an archive");
        return kExitFailure;
    }

    // The archive, its backup and its temporary files are never packed, even when
    // they lie inside the folder being packed; nor are the tool's own files at the
    // folder's root.
    const fs::path root = fs::weakly_canonical(folder, ec);
    const fs::path archiveFolder = fs::weakly_canonical(fs::absolute(archive).parent_path(), ec);
    const std::string archiveName = Utf8FromPath(archive.filename());
    fs::path lastFolder;
    fs::path lastCanonical;
    ScanRules rules;
    rules.excludePatterns = IgnoreFilePatterns(folder);
    rules.excludePatterns.insert(rules.excludePatterns.end(), options.excludes.begin(),
                                 options.excludes.end());
    rules.isOwnOutput = [&](const fs::path& dir, const std::string& fileName) {
        if (dir != lastFolder) {
            std::error_code ignored;
            lastFolder = dir;
            lastCanonical = fs::weakly_canonical(dir, ignored);
        }
        if (lastCanonical == root && (fileName == kIgnoreFile || fileName == kProductBlockFile))
            return true;
        return lastCanonical == archiveFolder &&
               (SameFileName(fileName, archiveName) ||
                SameFileName(fileName, archiveName + ".bak") ||
                TemporaryArchive::IsTemporaryOf(fileName, archiveName));
    };
    rules.rootEntryName = [](const std::string& fileName) { return EntryNameOfRootFile(fileName); };
    ScanResult scan;
    if (!ScanFolder(folder, rules, scan)) {
        ReportError(scan.failedPath, scan.reason);
        return kExitFailure;
    }
    ReportLeftOut(folder, scan.leftOut, options.verbose);
    if (!CheckNames(scan, folder))
        return kExitFailure;
    if (scan.files.empty())
        ReportWarning(folder, NothingToPackText(scan.leftOut));

    std::vector<std::uint8_t> productBlock;
    const fs::path sidecar = folder / kProductBlockFile;
    if (!options.productBlock.empty()) {
        if (!LoadProductBlock(PathFromUtf8(options.productBlock), productBlock))
            return kExitFailure;
    } else if (fs::exists(sidecar, ec) && !LoadProductBlock(sidecar, productBlock)) {
        return kExitFailure;
    }
    const auto& files = scan.files;
    std::vector<core::EntryRecord> records;
    std::uint64_t total = 0;
    for (const auto& f : files) {
        records.push_back(core::PackedRecord(f.name, static_cast<std::size_t>(f.size), f.timeStamp,
                                             options.method));
        total += f.size;
    }
    std::vector<std::uint8_t> header = core::PackedHeader(productBlock, records);
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), files, archive))
        return kExitFailure;
    if (options.dryRun) {
        PrintDryRun(scan, archiveText);
        return kExitOk;
    }

    TemporaryArchive temporary(archive);
    auto& out = temporary.file();
    std::string reason;
    // Errors name the archive the user asked for, never the temporary name.
    const auto writeFailed = [&] {
        ReportError(archive, "cannot write: " + reason);
        return kExitFailure;
    };
    if (!out.create(temporary.path(), reason)) {
        ReportError(archive, "cannot create: " + reason);
        return kExitFailure;
    }
    // The header goes first with provisional data sizes and is written again once
    // every block is known (archive_writer.h).
    if (!out.write(header, reason))
        return writeFailed();
    ProgressBar progress(total, options.progress);
    if (!WriteDataBlocks(files, options.method, options.autoStore, options.jobs, records, out,
                         archive, progress))
        return kExitFailure;
    header = core::PackedHeader(productBlock, records);
    // The final data sizes stand where the mark could also fall.
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), files, archive))
        return kExitFailure;
    if (!out.rewind(reason) || !out.write(header, reason) || !out.close(reason))
        return writeFailed();
    progress.finish();
    if (!Install(temporary.path(), archive, !options.noBackup))
        return kExitFailure;
    temporary.committed();
    return kExitOk;
}

}  // namespace pbo
