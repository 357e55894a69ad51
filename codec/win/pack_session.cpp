#include "pack_session.h"

#include <windows.h>

#include "error_box.h"
#include "paths.h"
#include "progress.h"
#include "time_stamps.h"
#include "unfinished_archive.h"

namespace kvr {

namespace {

constexpr std::uint64_t kLargestFile = 0x7FFFFFFF;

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
    std::string source = CopyPathArgument(args_.firstPath);
    const std::string destination = CopyPathArgument(args_.destination);
    if (!FolderExists(source)) {
        ShowErrorBox(args_.owner, MissingInputText("Directory does not exists", source));
        return false;
    }
    if (!destination.empty() && !FolderExists(destination)) {
        ShowErrorBox(args_.owner, MissingInputText("Directory does not exists", destination));
        return false;
    }
    progress_.reset();
    if (!source.empty() && source.back() == '\\')
        source.pop_back();
    scan_.basePath = source;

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
    ShowErrorBox(args_.owner, "Cann't create file: \r\n" + archivePath_ +
                                  "\r\nFile can be opened by other process.");
    return false;
}

void PackSession::restoreBackup() {
    if (movedToBackup_ && MoveFileA(backupPath_.c_str(), archivePath_.c_str()))
        movedToBackup_ = false;
}

bool PackSession::scanAndWriteHeader(ScanVariant variant) {
    scan_.variant = variant;
    scan_.bias = ZoneBias();
    progress_.showText("read entries");
    ScanFolder(scan_, scan_.basePath);

    // A size the format cannot hold is refused before anything is written.
    for (const ScanSlot& slot : scan_.table) {
        if (slot.fileSize > kLargestFile)
            return fail(sourcePath(slot), kReasonTooLarge);
    }
    std::vector<std::uint8_t> header;
    std::vector<pbo::EntryRecord> records;
    records.reserve(scan_.table.size());
    for (const ScanSlot& slot : scan_.table)
        records.push_back(slot.record);
    pbo::AppendHeader(header, records);
    return append(header);
}

std::string PackSession::sourcePath(const ScanSlot& slot) const {
    return scan_.basePath + "\\" + slot.record.name;
}

bool PackSession::loadFile(const ScanSlot& slot, std::vector<std::uint8_t>& content) {
    const std::string path = sourcePath(slot);
    const ReadStatus status = files_.readWholeFile(path, content);
    if (status != ReadStatus::Ok)
        return fail(path, ReasonFor(status));
    if (content.size() != slot.fileSize)
        return fail(path, kReasonChanged);
    return true;
}

bool PackSession::append(std::span<const std::uint8_t> block) {
    if (!archive_->write(block))
        return fail(archivePath_, kReasonCannotWrite);
    return true;
}

bool PackSession::patchU32(std::uint32_t offset, std::uint32_t value) {
    std::uint8_t bytes[4];
    pbo::StoreU32(bytes, value);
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
