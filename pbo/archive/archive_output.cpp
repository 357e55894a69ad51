#include "archive/archive_output.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/archive_writer.h"
#include "disk/file_lock.h"
#include "disk/file_moves.h"
#include "disk/native_names.h"
#include "disk/system_error.h"
#include "terminal/report.h"

namespace pbo {

namespace fs = std::filesystem;

#ifdef _WIN32
bool SameFileName(const std::string& a, const std::string& b) {
    return CaseFoldedName(a) == CaseFoldedName(b);
}
#else
bool SameFileName(const std::string& a, const std::string& b) {
    return a == b;
}
#endif

namespace {

fs::path UniqueName(const fs::path& target) {
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    fs::path name = target;
    name += suffix;
    return name;
}

// Removes a file the tool replaces (an older backup, an archive kept without one)
// even when it is read-only: Windows refuses to delete a read-only file, where
// Linux asks only for a writable folder, and the two builds must act alike.
void RemoveReplaced(const fs::path& path, std::error_code& ec) {
    RemoveFile(path, ec);
    if (!ec)
        return;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
    RemoveFile(path, ec);
}

}  // namespace

bool ReadsBackAsWritten(std::span<const std::uint8_t> header,
                        const std::vector<core::EntryRecord>& records, bool productBlock,
                        const std::vector<fs::path>& sources, const fs::path& archive) {
    const auto problem = core::HeaderReadBackProblem(header, records, productBlock);
    if (!problem)
        return true;
    if (problem->entry < sources.size())
        ReportError(sources[problem->entry],
                    "cannot be packed as it stands: " + problem->reason +
                        " (rename it, or give the archive a product block with --product-block)");
    else
        ReportError(archive, "cannot be written: " + problem->reason);
    return false;
}

TemporaryArchive::TemporaryArchive(const fs::path& target)
    : target_(target), path_(UniqueName(target)) {}

void TemporaryArchive::keepPermissionsOf(const fs::path& original) {
    std::error_code ec;
    const auto status = fs::status(original, ec);
    if (!ec)
        permissions_ = status.permissions();
}

void TemporaryArchive::removeAbandoned() const {
    const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    const std::string targetName = Utf8FromPath(target_.filename());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Utf8FromPath(it->path().filename());
        if (IsOwnTemporaryOf(name, targetName) && RemoveIfAbandoned(it->path()))
            ReportWarning(it->path(),
                          "removed: an unfinished archive left by a pbo that was "
                          "stopped before it finished");
    }
}

bool TemporaryArchive::begin(std::span<const std::uint8_t> header) {
    removeAbandoned();
    std::string reason;
    if (!file_.create(path_, reason)) {
        ReportError(target_, "cannot create: " + reason);
        return false;
    }
    // Before any byte of the archive is in it; Windows keeps only the read-only
    // bit, which would stop the rename, so an archive there is left writable.
#ifndef _WIN32
    std::error_code ec;
    if (permissions_)
        fs::permissions(path_, *permissions_, ec);
    if (ec) {
        ReportError(target_, "cannot set its permissions: " + ReasonFromErrorCode(ec));
        return false;
    }
#endif
    if (!LockWhileWriting(file_.stream())) {
        ReportError(target_, "cannot create: its temporary file cannot be locked");
        return false;
    }
    if (!file_.write(header, reason)) {
        ReportError(target_, "cannot write: " + reason);
        return false;
    }
    return true;
}

bool TemporaryArchive::finish(std::span<const std::uint8_t> productBlock,
                              const std::vector<core::EntryRecord>& records,
                              const std::vector<fs::path>& sources) {
    const std::vector<std::uint8_t> header = core::PackedHeader(productBlock, records);
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), sources, target_))
        return false;
    std::string reason;
    if (!file_.rewind(reason) || !file_.write(header, reason) || !file_.close(reason)) {
        ReportError(target_, "cannot write: " + reason);
        return false;
    }
    return true;
}

TemporaryArchive::~TemporaryArchive() {
    if (committed_)
        return;
    std::string ignored;
    if (file_.isOpen())
        file_.close(ignored);
    std::error_code ec;
    fs::remove(path_, ec);
}

bool TemporaryArchive::IsTemporaryOf(const std::string& fileName, const std::string& targetName) {
    return fileName.size() > targetName.size() + 5 &&
           SameFileName(fileName.substr(0, targetName.size() + 1), targetName + ".") &&
           fileName.ends_with(".tmp");
}

bool TemporaryArchive::IsOwnTemporaryOf(const std::string& fileName,
                                        const std::string& targetName) {
    constexpr std::size_t kDigits = 8;
    if (fileName.size() != targetName.size() + 1 + kDigits + 4 ||
        !SameFileName(fileName.substr(0, targetName.size() + 1), targetName + ".") ||
        !fileName.ends_with(".tmp"))
        return false;
    const std::string digits = fileName.substr(targetName.size() + 1, kDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool InstallArchive(const fs::path& temporary, const fs::path& archive, bool keepBackup) {
    std::error_code ec;
    fs::path backup = archive;
    backup += ".bak";
    const bool hadArchive = fs::exists(archive, ec);
    // An older backup is moved aside, not removed, until the archive is in place,
    // so that a failed rename can put everything back.
    fs::path olderBackup;
    const auto putBack = [&] {
        std::error_code ignored;
        if (!olderBackup.empty())
            RenameFile(olderBackup, backup, ignored);
    };
    if (hadArchive && keepBackup) {
        // Only a file is replaced by the backup: a folder (or a pipe, a device) of
        // that name is the user's, and stays where it is.
        const auto backupStatus = fs::symlink_status(backup, ec);
        if (fs::exists(backupStatus) && !fs::is_regular_file(backupStatus) &&
            !fs::is_symlink(backupStatus))
            return ReportError(backup,
                               std::string(fs::is_directory(backupStatus) ? "is a folder"
                                                                          : "is not a file") +
                                   "; the archive's backup cannot take its name (move "
                                   "it, or write with --no-backup)"),
                   false;
        if (fs::exists(backupStatus)) {
            olderBackup = UniqueName(backup);
            RenameFile(backup, olderBackup, ec);
            if (ec)
                return ReportError(backup, "cannot replace the backup: " + ReasonFromErrorCode(ec)),
                       false;
        }
        RenameFile(archive, backup, ec);
        if (ec) {
            putBack();
            return ReportError(archive, "cannot rename to .bak: " + ReasonFromErrorCode(ec)), false;
        }
    } else if (hadArchive) {
        RemoveReplaced(archive, ec);
        if (ec)
            return ReportError(archive, "cannot replace: " + ReasonFromErrorCode(ec)), false;
    }
    RenameFile(temporary, archive, ec);
    if (ec) {
        ReportError(archive, "cannot create: " + ReasonFromErrorCode(ec));
        if (hadArchive && keepBackup) {
            std::error_code restore;
            RenameFile(backup, archive, restore);
            putBack();
        }
        return false;
    }
    if (!olderBackup.empty())
        RemoveReplaced(olderBackup, ec);
    return true;
}

}  // namespace pbo
