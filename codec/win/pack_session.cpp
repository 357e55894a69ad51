#include "pack_session.h"

#include <windows.h>

#include "error_box.h"
#include "paths.h"
#include "progress.h"
#include "time_stamps.h"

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
    ResetProgress(args_.progressBar);
    if (!source.empty() && source.back() == '\\')
        source.pop_back();
    scan_.basePath = source;

    archivePath_ = TargetArchive(source, destination);
    backupPath_ = archivePath_ + ".bak";
    if (FileExists(archivePath_)) {
        if (FileExists(backupPath_))
            DeleteFileA(backupPath_.c_str());
        movedToBackup_ = MoveFileA(archivePath_.c_str(), backupPath_.c_str()) != FALSE;
    }
    archive_ = files_.createFile(archivePath_);
    if (!archive_) {
        ShowErrorBox(args_.owner, "Cann't create file: \r\n" + archivePath_ +
                                      "\r\nFile can be opened by other process.");
        return false;
    }
    return true;
}

bool PackSession::scanAndWriteHeader(ScanVariant variant) {
    scan_.variant = variant;
    scan_.bias = ZoneBias();
    SetControlText(args_.percentLabel, "read entries");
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
    if (!archive_->close())
        return fail(archivePath_, kReasonCannotWrite);
    archive_.reset();
    return true;
}

bool PackSession::fail(const std::string& file, std::string_view reason) {
    if (archive_) {
        archive_->close();
        archive_.reset();
        DeleteFileA(archivePath_.c_str());
    }
    if (movedToBackup_ && MoveFileA(backupPath_.c_str(), archivePath_.c_str()))
        movedToBackup_ = false;
    ShowErrorBox(args_.owner, "Cannot pack file: \r\n" + file + "\r\n" + std::string(reason) +
                                  "\r\nThe archive was not written.");
    return false;
}

bool PackSession::failOutOfMemory() {
    if (!archive_ && !movedToBackup_)
        return false;
    return fail(archivePath_, kReasonNoMemory);
}

}  // namespace kvr
