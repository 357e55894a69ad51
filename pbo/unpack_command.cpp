#include <algorithm>

#include "archive_reader.h"
#include "byte_buffer.h"
#include "commands.h"
#include "entry_name.h"
#include "exit_code.h"
#include "file_io.h"
#include "mapped_file.h"
#include "progress_bar.h"
#include "report.h"
#include "time_stamp.h"

namespace pbo::cli {

namespace fs = std::filesystem;

namespace {

fs::path OutputPath(const fs::path& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder / fs::path(name).make_preferred();
}

// Creates the entry's folders and writes its file with the archive's time stamp.
bool WriteEntry(const fs::path& target, const EntryRecord& entry,
                std::span<const std::uint8_t> contents) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        ReportError(target.parent_path(), "cannot create folder: " + ec.message());
        return false;
    }
    std::string reason;
    if (!WriteWholeFile(target, contents, reason)) {
        ReportError(target, reason);
        return false;
    }
    fs::last_write_time(target, FileTimeFromStamp(entry.timeStamp), ec);
    if (ec)
        ReportWarning(target, "cannot set its time: " + ec.message());
    return true;
}

}  // namespace

int UnpackArchive(const fs::path& archive, const fs::path& folder, bool quiet) {
    // Mapped, not read: pages come in as the entries are reached.
    MappedFile image;
    if (std::string reason; !image.open(archive, reason)) {
        ReportError(archive, reason);
        return kExitFailure;
    }
    ArchiveReader reader(image.bytes());
    const auto& entries = reader.header().entries;
    if (reader.headerStatus() == HeaderStatus::Truncated) {
        ReportError(archive, DescribeTruncatedHeader(reader.header()));
        return kExitDamaged;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        ReportError(folder, "cannot create folder: " + ec.message());
        return kExitFailure;
    }

    ProgressBar progress(ExpandedTotal(reader.header()), quiet);
    std::uint64_t done = 0;
    bool damaged = false;
    ByteBuffer contents;  // one buffer for every entry, never cleared
    while (reader.hasNext()) {
        const EntryRecord& entry = reader.nextRecord();
        const std::uint64_t before = done;
        const EntryResult result = reader.readNext(
            contents, [&](std::size_t produced) { progress.update(before + produced); });
        done += contents.size();
        progress.update(done);
        if (!IsSafeEntryName(entry.name)) {
            progress.finish();
            ReportWarning(archive, "skipped entry " + entry.name +
                                       ": its name cannot be a file inside the folder");
            continue;
        }
        if (result.status != EntryStatus::Ok) {
            progress.finish();
            ReportError(archive, entry.name + ": " + DescribeEntryDamage(result));
            damaged = true;
            // Contents whose block could not be read are not the entry's; contents
            // that only failed the checksum or ran into the end of the archive are
            // written, as far as they go.
            if (result.status == EntryStatus::Damaged)
                break;
        }
        if (!WriteEntry(OutputPath(folder, entry.name), entry, contents))
            return kExitFailure;
    }
    const std::size_t unread = entries.size() - reader.nextIndex();
    if (unread > 0)
        ReportError(archive, std::to_string(unread) + " entries after it cannot be located");
    return damaged ? kExitDamaged : kExitOk;
}

}  // namespace pbo::cli
