#include "archive/pack_rules.h"

#include <map>

#include "archive/archive_output.h"
#include "core/archive_writer.h"
#include "core/entry_name.h"
#include "disk/file_identity.h"
#include "disk/file_io.h"
#include "disk/file_time.h"
#include "disk/native_names.h"
#include "disk/own_files.h"
#include "disk/system_path.h"
#include "terminal/report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

// The rules of ROOT/.pboignore and then of each --exclude; false (reported) when
// an ignore file stands there but cannot be read: packing what it would have left
// out could put private files in an archive that is shared.
bool LoadExcludeRules(const fs::path& root, const std::vector<std::string>& excludes,
                      ExcludeRules& rules) {
    const fs::path ignoreFile = root / kIgnoreFile;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(SystemPath(ignoreFile), ec))) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        if (fs::is_directory(SystemPath(ignoreFile), ec))
            reason = "is a folder, not a file of patterns";
        else if (!ReadWholeFile(ignoreFile, bytes, reason) && reason.empty())
            reason = "cannot be read";
        if (!reason.empty()) {
            ReportError(ignoreFile, reason + "; nothing packed, as what it leaves out is unknown");
            return false;
        }
        rules.addLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       kIgnoreFile);
    }
    for (const auto& pattern : excludes)
        rules.addPattern(pattern, "--exclude");
    return true;
}

// A folder's path in the form two paths of one folder share. The C library's
// calls under weakly_canonical fail past Windows' 260 characters; the full path,
// cleaned up, then stands for it rather than an empty one that every folder shares.
fs::path ComparableFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (!ec && !canonical.empty())
        return canonical;
    return fs::absolute(folder, ec).lexically_normal();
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

bool ReadProductBlock(const fs::path& file, std::vector<std::uint8_t>& block) {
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

}  // namespace

bool PackScanRules(const fs::path& root, const fs::path& archive,
                   const std::vector<std::string>& excludes, ScanRules& rules) {
    if (!LoadExcludeRules(root, excludes, rules.excludes))
        return false;
    const fs::path canonicalRoot = ComparableFolder(root);
    const fs::path archiveFolder = ComparableFolder(fs::absolute(archive).parent_path());
    const std::string archiveName = Utf8FromPath(archive.filename());
    // Folders are also told by their identity: a path text can reach one folder by
    // ways no canonical form sees (a junction, a link Windows shows as a folder,
    // a bind mount, another letter case).
    const auto rootFolder = IdentityOf(root);
    const auto archiveFolderFile = IdentityOf(fs::absolute(archive).parent_path());
    // The scan asks folder by folder: the last folder's forms are kept.
    rules.isOwnOutput = [=, lastFolder = fs::path(), lastCanonical = fs::path(),
                         lastIdentity = std::optional<FileIdentity>()](
                            const fs::path& dir, const std::string& fileName) mutable {
        if (dir != lastFolder) {
            lastFolder = dir;
            lastCanonical = ComparableFolder(dir);
            lastIdentity = IdentityOf(dir);
        }
        const auto isFolder = [&](const fs::path& canonical,
                                  const std::optional<FileIdentity>& identity) {
            return lastCanonical == canonical || (identity && lastIdentity == identity);
        };
        if (isFolder(canonicalRoot, rootFolder) &&
            (fileName == kIgnoreFile || fileName == kProductBlockFile))
            return true;
        return isFolder(archiveFolder, archiveFolderFile) &&
               (SameFileName(fileName, archiveName) ||
                SameFileName(fileName, archiveName + ".bak") ||
                TemporaryArchive::IsTemporaryOf(fileName, archiveName));
    };
    rules.rootEntryName = [](const std::string& fileName) { return EntryNameOfRootFile(fileName); };
    return true;
}

void ReportIdleRules(const fs::path& folder, const ExcludeRules& rules,
                     const std::vector<bool>& deciding) {
    for (std::size_t i = 0; i < rules.rules().size(); ++i) {
        const ExcludeRule& rule = rules.rules()[i];
        if (i < deciding.size() && deciding[i])
            continue;
        if (rule.bringsBack)
            ReportWarning(folder, DescribeRule(rule) +
                                      " brings nothing back (nothing under a folder left out "
                                      "can be: bring the folder back first, as in .gitignore)");
        else if (rule.origin == "--exclude")
            ReportWarning(folder, DescribeRule(rule) + " matches nothing; nothing left out by it");
    }
}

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

bool CheckPackable(const std::vector<ScannedFile>& files, const fs::path& folder) {
    bool ok = true;
    std::map<std::string, const ScannedFile*> byFoldedName;
    for (const auto& f : files) {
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

void HoldTimesTo(std::vector<ScannedFile>& files, std::optional<std::int64_t> latest) {
    if (!latest)
        return;
    for (ScannedFile& f : files) {
        if (f.timeStamp > *latest) {
            f.timeStamp = static_cast<std::int32_t>(*latest);
            f.timeClamped = false;  // the time written is the one asked for
        }
    }
}

void WarnIfPastEntryLimit(std::size_t entryCount, const fs::path& archive) {
    if (entryCount <= core::kMaxUnpackedEntries)
        return;
    ReportWarning(archive, "holds " + std::to_string(entryCount) + " entries, more than the " +
                               std::to_string(core::kMaxUnpackedEntries) +
                               " every copy of the codec library (kvr_ex.dll) unpacks; split it "
                               "into several archives");
}

bool LoadProductBlock(const fs::path& folder, const std::string& file,
                      std::vector<std::uint8_t>& block) {
    block.clear();
    if (!file.empty())
        return ReadProductBlock(PathFromUtf8(file), block);
    const fs::path sidecar = folder / kProductBlockFile;
    std::error_code ec;
    return !fs::exists(SystemPath(sidecar), ec) || ReadProductBlock(sidecar, block);
}

}  // namespace pbo
