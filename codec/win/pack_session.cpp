#include "pack_session.h"

#include <windows.h>

#include "error_box.h"
#include "folder_ops.h"
#include "little_endian.h"
#include "progress.h"
#include "time_stamps.h"
#include "unfinished_archive.h"
#include "worker_paths.h"

namespace kvr {

namespace {

using win32::FileExists;
using win32::FolderExists;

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
    if (FileExists(archivePath_)) {
        if (FileExists(backupPath_))
            DeleteFileA(backupPath_.c_str());
        movedToBackup_ = MoveFileA(archivePath_.c_str(), backupPath_.c_str()) != FALSE;
    }
    // An archive that could not be moved aside (held open by another program), or a
    // folder of that name, would be replaced at the end with no copy of it kept.
    if (GetFileAttributesA(archivePath_.c_str()) != INVALID_FILE_ATTRIBUTES ||
        unfinishedPath_.empty())
        return failToCreate();
    archive_ = files_.createFile(unfinishedPath_);
    if (!archive_)
        return failToCreate();
    return true;
}

bool PackSession::failToCreate() {
    // A fresh name was made as an empty file by the system; the unfinished name is
    // free or was not created.
    if (!unfinishedPath_.empty())
        DeleteFileA(unfinishedPath_.c_str());
    unfinishedPath_.clear();
    restoreBackup();
    ShowErrorBox(args_.owner, std::string(kCannotCreateArchive) + "\r\n" + archivePath_ + "\r\n" +
                                  kArchiveHeldOpen);
    return false;
}

void PackSession::restoreBackup() {
    if (movedToBackup_ && MoveFileA(backupPath_.c_str(), archivePath_.c_str()))
        movedToBackup_ = false;
}

bool PackSession::scanAndWriteHeader(core::PackMethod method) {
    progress_.showText(kPhaseReadEntries);
    sourceFiles_ = ListSourceFiles(sourceFolder_, ZoneBias());

    // A size the format cannot hold is refused before anything is written.
    for (std::size_t i = 0; i < sourceFiles_.size(); ++i) {
        if (sourceFiles_[i].size > core::kLargestEntrySize)
            return fail(sourcePath(i), kReasonTooLarge);
    }
    records_.clear();
    records_.reserve(sourceFiles_.size());
    for (const SourceFile& file : sourceFiles_)
        records_.push_back(core::PackedRecord(file.name, file.size, file.timeStamp, method));
    dataSizeOffsets_ = core::DataSizeFieldOffsets(records_);
    std::vector<std::uint8_t> header;
    core::AppendHeader(header, records_);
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

bool PackSession::loadFile(std::size_t index, std::vector<std::uint8_t>& content) {
    const std::string path = sourcePath(index);
    const ReadStatus status = files_.readWholeFile(path, content);
    if (status != ReadStatus::Ok)
        return fail(path, ReasonFor(status));
    if (content.size() != sourceFiles_[index].size)
        return fail(path, kReasonChanged);
    return true;
}

bool PackSession::appendBlock(std::size_t index, std::span<const std::uint8_t> block) {
    if (!append(block))
        return false;
    if (!records_[index].compressed())
        return true;
    return patchU32(dataSizeOffsets_[index], static_cast<std::uint32_t>(block.size()));
}

bool PackSession::append(std::span<const std::uint8_t> block) {
    if (!archive_->write(block))
        return fail(archivePath_, kReasonCannotWrite);
    return true;
}

bool PackSession::patchU32(std::uint64_t offset, std::uint32_t value) {
    std::uint8_t bytes[4];
    core::StoreU32Le(bytes, value);
    if (!archive_->seek(offset) || !archive_->write(bytes) || !archive_->seekToEnd())
        return fail(archivePath_, kReasonCannotWrite);
    return true;
}

bool PackSession::finish() {
    if (!archive_->flush() || !archive_->close())
        return fail(archivePath_, kReasonCannotWrite);
    archive_.reset();
    if (!MoveFileExA(unfinishedPath_.c_str(), archivePath_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(archivePath_, kReasonCannotPlace);
    unfinishedPath_.clear();
    return true;
}

bool PackSession::fail(const std::string& file, std::string_view reason) {
    if (archive_) {
        archive_->close();
        archive_.reset();
    }
    if (!unfinishedPath_.empty()) {
        DeleteFileA(unfinishedPath_.c_str());
        unfinishedPath_.clear();
    }
    restoreBackup();
    ShowErrorBox(args_.owner, "Cannot pack file: \r\n" + file + "\r\n" + std::string(reason) +
                                  "\r\nThe archive was not written.");
    return false;
}

bool PackSession::failOutOfMemory() {
    if (unfinishedPath_.empty() && !movedToBackup_)
        return false;
    return fail(archivePath_, kReasonNoMemory);
}

}  // namespace kvr
