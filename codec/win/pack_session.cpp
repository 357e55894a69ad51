/*
 * Carries one pack through the file system. The calls run in order: begin, scanAndWriteHeader,
 * then openSource, readSource and append for each file with setBlockSize, and finally finish. Any
 * failure after the archive exists goes through fail(). The members shared across these calls
 * record what must be undone. A non-empty unfinishedPath_ is a file to delete, archive_ is a
 * handle to close, and movedToBackup_ marks a ".bak" copy that this call made and that must go
 * back.
 */
#include "win/pack_session.h"

#include <windows.h>

#include "win/error_box.h"
#include "win/progress.h"
#include "win/time_stamps.h"
#include "win/unfinished_archive.h"
#include "win/worker_paths.h"
#include "win32/folder_ops.h"

namespace kvr {

namespace {

using win32::FileExists;
using win32::FolderExists;

// A status that names no specific reason, including Ok, is reported as unreadable.
std::string_view ReasonFor(ReadStatus status) {
    switch (status) {
        case ReadStatus::CannotOpen:
            return kReasonCannotOpen;
        case ReadStatus::TooLarge:
            return kReasonTooLarge;
        case ReadStatus::NoMemory:
            return kReasonNoMemory;
        case ReadStatus::CannotRead:
        case ReadStatus::Ok:
            break;
    }
    return kReasonCannotRead;
}

}  // namespace

PackSession::~PackSession() = default;

bool PackSession::begin() {
    std::string source = CopyPathArgument(args_.path);
    const std::string destination = CopyPathArgument(args_.destination);
    if (!FolderExists(source)) {
        ShowErrorBox(args_.owner, MissingInputText(kFolderMissing, source));
        return false;
    }
    if (!destination.empty() && !FolderExists(destination)) {
        ShowErrorBox(args_.owner, MissingInputText(kFolderMissing, destination));
        return false;
    }
    progress_.reset();
    if (!source.empty() && source.back() == '\\')
        source.pop_back();
    sourceFolder_ = source;

    archivePath_ = TargetArchive(source, destination);
    backupPath_ = archivePath_ + ".bak";
    unfinishedPath_ = ClaimUnfinishedPath(archivePath_);
    // Any older backup is deleted first, so the move without replacing can succeed.
    if (FileExists(archivePath_)) {
        if (FileExists(backupPath_))
            files_.deleteFile(backupPath_);
        movedToBackup_ = files_.moveFile(archivePath_, backupPath_, false);
    }
    // An archive that could not be moved aside (held open by another program), or a
    // folder of that name, would be replaced at the end with no copy of it kept.
    if (GetFileAttributesA(archivePath_.c_str()) != INVALID_FILE_ATTRIBUTES ||
        unfinishedPath_.empty())
        return failToCreate();
    // From here on, fail() is the only way out, because the unfinished file exists.
    archive_ = files_.createFile(unfinishedPath_);
    if (!archive_)
        return failToCreate();
    return true;
}

bool PackSession::failToCreate() {
    // A fresh name was made as an empty file by the system; the unfinished name is
    // free or was not created.
    if (!unfinishedPath_.empty())
        files_.deleteFile(unfinishedPath_);
    unfinishedPath_.clear();
    restoreBackup();
    ShowErrorBox(args_.owner, std::string(kCannotCreateArchive) + "\r\n" + archivePath_ + "\r\n" +
                                  kArchiveHeldOpen);
    return false;
}

// The flag is cleared only when the move back succeeds, so a second call after a success does
// nothing.
void PackSession::restoreBackup() {
    if (movedToBackup_ && files_.moveFile(backupPath_, archivePath_, false))
        movedToBackup_ = false;
}

bool PackSession::scanAndWriteHeader(core::PackMethod method) {
    progress_.showText(kPhaseReadEntries);
    sourceFiles_ = ListSourceFiles(sourceFolder_, ZoneBias());

    // A size the format cannot hold is refused before anything is written.
    for (std::size_t i = 0; i < sourceFiles_.size(); ++i) {
        // All sizes are checked before the header is built, so a refusal leaves only the empty
        // unfinished file to delete.
        if (sourceFiles_[i].size > core::kLargestEntrySize)
            return fail(sourcePath(i), kReasonTooLarge);
    }
    records_.clear();
    records_.reserve(sourceFiles_.size());
    for (const SourceFile& file : sourceFiles_)
        records_.push_back(core::PackedRecord(file.name, file.size, file.timeStamp, method));
    // This first header is written from offset 0. finish() writes it again at the same place once
    // setBlockSize has filled in every block's size.
    const std::vector<std::uint8_t> header = core::PackedHeader({}, records_);
    // A header that would read back as other records is refused, as the tool does.
    if (const auto problem = core::HeaderReadBackProblem(header, records_, false))
        return fail(
            problem->entry < sourceFiles_.size() ? sourcePath(problem->entry) : archivePath_,
            problem->reason);
    return append(header);
}

std::string PackSession::sourcePath(std::size_t index) const {
    return sourceFolder_ + "\\" + sourceFiles_[index].name;
}

std::unique_ptr<InputFile> PackSession::openSource(std::size_t index) {
    const std::string path = sourcePath(index);
    ReadStatus status;
    auto file = files_.openFile(path, status);
    if (!file) {
        fail(path, ReasonFor(status));
        return nullptr;
    }
    if (file->size() > core::kLargestEntrySize) {
        fail(path, kReasonTooLarge);
        return nullptr;
    }
    // The size is compared with the scan because the header already holds the scanned size. For
    // example, a file that grew from 10 to 12 bytes since the scan is refused.
    if (file->size() != sourceFiles_[index].size) {
        fail(path, kReasonChanged);
        return nullptr;
    }
    return file;
}

bool PackSession::failToRead(std::size_t index, ReadStatus status) {
    return fail(sourcePath(index), ReasonFor(status));
}

bool PackSession::readSource(std::size_t index, InputFile& file, std::span<std::uint8_t> into) {
    // A read may return fewer bytes than asked, so the loop narrows the span until it is full.
    while (!into.empty()) {
        std::size_t got = 0;
        // A file that ends early shrank after it was opened: not what was asked for.
        if (!file.read(into, got) || got == 0)
            return fail(sourcePath(index), kReasonCannotRead);
        into = into.subspan(got);
    }
    return true;
}

bool PackSession::append(std::span<const std::uint8_t> bytes) {
    if (!archive_->write(bytes))
        return fail(archivePath_, kReasonCannotWrite);
    return true;
}

void PackSession::setBlockSize(std::size_t index, std::size_t size) {
    // Only the record changes here; the archive sees it when finish() rewrites the header.
    records_[index].dataSize = static_cast<std::int32_t>(size);
}

bool PackSession::finish() {
    if (!archive_->seek(0) || !archive_->write(core::PackedHeader({}, records_)) ||
        !archive_->flush() || !archive_->close())
        return fail(archivePath_, kReasonCannotWrite);
    // The handle is dropped before the rename, so the unfinished file is closed when it is moved.
    archive_.reset();
    if (!files_.moveFile(unfinishedPath_, archivePath_, true))
        return fail(archivePath_, kReasonCannotPlace);
    // Clearing the name keeps a later fail() from deleting the archive that now stands in place.
    unfinishedPath_.clear();
    return true;
}

bool PackSession::fail(const std::string& file, std::string_view reason) {
    // The archive is closed before the unfinished file is deleted, and the backup is restored only
    // after that.
    if (archive_) {
        archive_->close();
        archive_.reset();
    }
    if (!unfinishedPath_.empty()) {
        files_.deleteFile(unfinishedPath_);
        unfinishedPath_.clear();
    }
    restoreBackup();
    ShowErrorBox(args_.owner, "Cannot pack file: \r\n" + file + "\r\n" + std::string(reason) +
                                  "\r\nThe archive was not written.");
    return false;
}

bool PackSession::failOutOfMemory() {
    // Nothing was created or moved yet, so there is nothing to undo, and no box is shown.
    if (unfinishedPath_.empty() && !movedToBackup_)
        return false;
    return fail(archivePath_, kReasonNoMemory);
}

}  // namespace kvr
