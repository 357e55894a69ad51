#include "archive/archive_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core/archive_writer.h"
#include "disk/file_lock.h"
#include "disk/file_moves.h"
#include "disk/folder_listing.h"
#include "disk/native_names.h"
#include "disk/system_error.h"
#include "disk/system_path.h"
#include "terminal/report.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pbo {

namespace fs = std::filesystem;

#ifdef _WIN32
std::string FileNameKey(const std::string& name) {
    return CaseFoldedName(name);
}
#else
std::string FileNameKey(const std::string& name) {
    return name;
}
#endif

bool SameFileName(const std::string& a, const std::string& b) {
    return FileNameKey(a) == FileNameKey(b);
}

namespace {

// The name as its folder spells it: Windows finds a.pbo by "A.PBO", but a rename to
// the name given would change how the file is spelt.
fs::path AsSpeltInItsFolder(const fs::path& path) {
#ifdef _WIN32
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(SystemPath(path), ec)))
        return path;
    const std::string wanted = Utf8FromPath(path.filename());
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(SystemPath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path name = it->path().filename();
        // The path is kept as given when it is spelt so, "/" and all.
        if (SameFileName(Utf8FromPath(name), wanted))
            return name == path.filename() ? path : path.parent_path() / name;
    }
#endif
    return path;
}

}  // namespace

fs::path WrittenFile(const fs::path& given) {
    // As the system gives up on a loop of links (ELOOP), after 40 of them.
    constexpr int kMostLinks = 40;
    fs::path path = given;
    for (int link = 0; link < kMostLinks; ++link) {
        std::error_code ec;
        path = AsSpeltInItsFolder(path);
        if (!fs::is_symlink(fs::symlink_status(SystemPath(path), ec)))
            return path;
        const fs::path target = fs::read_symlink(SystemPath(path), ec);
        if (ec || target.empty())
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

bool IsWritable(const fs::path& given, const fs::path& written) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(SystemPath(written), ec)))
        return true;
    ReportError(given, "is a link that leads to no file (a loop of links); it is left as it is");
    return false;
}

namespace {

// The most bytes a file name may have: 255 on Linux, and 255 UTF-16 units on
// Windows, where a name of at most 255 bytes of UTF-8 never has more units (and
// Wine keeps a Windows name in 255 bytes of UTF-8 on a Linux file system).
constexpr std::size_t kMostNameBytes = 255;
// ".<8 hex digits>.tmp", after the stem.
constexpr std::size_t kRandomDigits = 8;
constexpr std::size_t kSuffixBytes = 1 + kRandomDigits + 4;
// "~<16 hex digits>": the whole name's key in a shortened stem.
constexpr std::size_t kKeyBytes = 1 + 16;

// A 64-bit FNV-1a hash of the name as this system compares names, in hex digits:
// the temporary files of two archives whose names begin alike stay apart.
std::string NameKeyDigits(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : FileNameKey(name)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// The stem of a temporary file of an archive whose name is too long to take the
// suffix: as much of the name's start as leaves room for the key and the suffix,
// cut where a UTF-8 character begins, then the key of the whole name.
std::string ShortenedStem(const std::string& name) {
    std::size_t cut = std::min(name.size(), kMostNameBytes - kSuffixBytes - kKeyBytes);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "~" + NameKeyDigits(name);
}

// The stem the temporary files of `name` are given: the name itself where the
// suffix fits after it.
std::string TemporaryStem(const std::string& name) {
    return name.size() + kSuffixBytes <= kMostNameBytes ? name : ShortenedStem(name);
}

// Whether `fileName` is `stem`, ".", then hex digits (`digits` of them, or any
// number when 0) and ".tmp".
bool IsTemporaryWithStem(const std::string& fileName, const std::string& stem, std::size_t digits) {
    const std::size_t before = stem.size() + 1;
    if (fileName.size() < before + 1 + 4 ||
        (digits != 0 && fileName.size() != before + digits + 4) ||
        !SameFileName(fileName.substr(0, before), stem + ".") || !fileName.ends_with(".tmp"))
        return false;
    const std::string hex = fileName.substr(before, fileName.size() - before - 4);
    return std::all_of(hex.begin(), hex.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path UniqueName(const fs::path& target) {
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    const std::string name = TemporaryStem(Utf8FromPath(target.filename())) + suffix;
    return target.parent_path() / PathFromUtf8(name);
}

// Removes a file the tool replaces (an older backup, an archive kept without one)
// even when it is read-only: Windows refuses to delete a read-only file, where
// Linux asks only for a writable folder, and the two builds must act alike.
void RemoveReplaced(const fs::path& path, std::error_code& ec) {
    RemoveFile(path, ec);
    if (!ec)
        return;
    std::error_code ignored;
    fs::permissions(SystemPath(path), fs::perms::owner_write, fs::perm_options::add, ignored);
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
    const auto status = fs::status(SystemPath(original), ec);
    if (!ec)
        permissions_ = status.permissions();
#ifndef _WIN32
    struct stat info {};
    if (::stat(original.c_str(), &info) == 0)
        owner_.emplace(info.st_uid, info.st_gid);
#endif
}

void TemporaryArchive::removeAbandoned() const {
    const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    const std::string targetName = Utf8FromPath(target_.filename());
    std::error_code ec;
    std::vector<FolderItem> items;
    ListFolder(folder, items, ec);
    for (const auto& item : items) {
        const std::string name = Utf8FromPath(item.name);
        const fs::path path = path_.has_parent_path() ? folder / item.name : item.name;
        if (IsOwnTemporaryOf(name, targetName) && RemoveIfAbandoned(path))
            ReportWarning(path,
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
    // The owner before the bits: a change of owner clears set-id bits. Refused
    // changes leave the file this user's, as any file they write.
    if (owner_) {
        const int fd = fileno(file_.stream());
        if (::fchown(fd, owner_->first, owner_->second) != 0)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), owner_->second));
    }
    std::error_code ec;
    if (permissions_)
        fs::permissions(SystemPath(path_), *permissions_, ec);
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
                              const std::vector<fs::path>& sources, bool hold) {
    const std::vector<std::uint8_t> header = core::PackedHeader(productBlock, records);
    if (!ReadsBackAsWritten(header, records, !productBlock.empty(), sources, target_))
        return false;
    std::string reason;
    if (!file_.rewind(reason) || !file_.write(header, reason)) {
        ReportError(target_, "cannot write: " + reason);
        return false;
    }
    if (hold) {
        ClearLibraryError();
        if (std::fflush(file_.stream()) == 0)
            return true;
        ReportError(target_, "cannot write: " + LibraryErrorReason("write error"));
        return false;
    }
    if (!file_.close(reason)) {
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
    fs::remove(SystemPath(path_), ec);
}

bool TemporaryArchive::IsTemporaryOf(const std::string& fileName, const std::string& targetName) {
    // The loose form of the archive's own name takes in other digits and the
    // older backup set aside while the archive is installed ("NAME.bak.<hex>.tmp").
    return (fileName.size() > targetName.size() + 5 &&
            SameFileName(fileName.substr(0, targetName.size() + 1), targetName + ".") &&
            fileName.ends_with(".tmp")) ||
           IsTemporaryWithStem(fileName, ShortenedStem(targetName), 0) ||
           IsTemporaryWithStem(fileName, ShortenedStem(targetName + ".bak"), 0);
}

bool TemporaryArchive::IsOwnTemporaryOf(const std::string& fileName,
                                        const std::string& targetName) {
    return IsTemporaryWithStem(fileName, targetName, kRandomDigits) ||
           IsTemporaryWithStem(fileName, ShortenedStem(targetName), kRandomDigits);
}

bool BackupNameFits(const fs::path& archive) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(SystemPath(archive), ec)))
        return true;
#ifdef _WIN32
    const std::size_t length = archive.filename().wstring().size();
    const char* const unit = "characters";
#else
    const std::size_t length = Utf8FromPath(archive.filename()).size();
    const char* const unit = "bytes";
#endif
    if (length + 4 <= kMostNameBytes)
        return true;
    ReportError(archive,
                "its backup cannot be kept: its name with \".bak\" would be longer "
                "than the " +
                    std::to_string(kMostNameBytes) + " " + unit +
                    " a file name can have; --no-backup writes the archive without one");
    return false;
}

bool InstallArchive(const fs::path& temporary, const fs::path& archive, bool keepBackup) {
    std::error_code ec;
    fs::path backup = archive;
    backup += ".bak";
    const bool hadArchive = fs::exists(SystemPath(archive), ec);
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
        const auto backupStatus = fs::symlink_status(SystemPath(backup), ec);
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
