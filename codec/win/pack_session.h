#pragma once

// The file work of a pack: the argument checks, the target archive and its ".bak"
// copy, the new archive written under its unfinished name and renamed into place
// once complete, the scan and the header written in one piece, the blocks appended
// piece by piece, the header written again with their sizes (the core's way:
// archive_writer.h), and the way a failure after the archive exists is undone.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_writer.h"
#include "win/progress.h"
#include "win/source_folder_scan.h"
#include "win/worker_args.h"
#include "win/worker_file_system.h"

namespace kvr {

class PackSession {
  public:
    PackSession(const WorkerArgs& args, FileSystem& files)
        : args_(args), files_(files), progress_(args.progressBar, args.percentLabel) {}
    ~PackSession();
    PackSession(const PackSession&) = delete;
    PackSession& operator=(const PackSession&) = delete;

    // Checks the folders, sets up the progress bar, removes what a stopped pack of
    // this archive left, moves an existing archive to its backup name and creates
    // the new archive under its unfinished name. False (after the message) when
    // the work cannot start; the archive is then where it was.
    bool begin();

    // "read entries", the scan, then the header of the files' records (the core's
    // PackedRecord for `method`) from offset 0 in one write. False after fail() when
    // a file cannot be packed or the header cannot be written.
    bool scanAndWriteHeader(core::PackMethod method);

    // File `index`, opened for packing; null after fail() when it cannot be opened
    // or no longer has the size the scan found.
    std::unique_ptr<InputFile> openSource(std::size_t index);
    // fail() for file `index` that could not be read for `status`; false.
    bool failToRead(std::size_t index, ReadStatus status);
    // Its next bytes into `into`, all of them; false after fail() when the read fails
    // or the file ends first.
    bool readSource(std::size_t index, InputFile& file, std::span<std::uint8_t> into);

    // Appends a piece of a data block at the end of the archive; false after fail().
    bool append(std::span<const std::uint8_t> bytes);
    // The length of file `index`'s whole data block, for its record.
    void setBlockSize(std::size_t index, std::size_t size);

    // Writes the header again with every block's size, flushes and closes the new
    // archive, then renames it to the archive's name in one step, replacing whatever
    // is there; false after fail() when any of it fails.
    bool finish();

    // The sound end of any failure after the archive was created: the unfinished
    // archive is removed, the backup copy (when this call made it) goes back to the
    // archive's name, and the box names the archive or source file and the reason.
    // Returns false.
    bool fail(const std::string& file, std::string_view reason);
    // The same, for memory that ran out somewhere in the work.
    bool failOutOfMemory();

    const std::vector<SourceFile>& files() const { return sourceFiles_; }
    ProgressDisplay& progress() { return progress_; }

  private:
    std::string sourcePath(std::size_t index) const;
    void restoreBackup();
    bool failToCreate();

    const WorkerArgs& args_;
    FileSystem& files_;
    std::string archivePath_;
    std::string backupPath_;
    std::string unfinishedPath_;  // where the new archive is written until it is complete
    bool movedToBackup_ = false;
    std::unique_ptr<OutputFile> archive_;
    ProgressDisplay progress_;
    std::string sourceFolder_;
    std::vector<SourceFile> sourceFiles_;
    std::vector<core::EntryRecord> records_;
};

// Reasons named in the failure box.
inline constexpr std::string_view kReasonCannotOpen = "The file cannot be opened.";
inline constexpr std::string_view kReasonCannotRead = "The file cannot be read.";
inline constexpr std::string_view kReasonTooLarge = "The file is 2 GB or larger.";
inline constexpr std::string_view kReasonNoMemory = "There is not enough memory.";
inline constexpr std::string_view kReasonChanged = "The file changed after the folder was read.";
inline constexpr std::string_view kReasonCannotWrite =
    "The archive cannot be written (disk full?).";
inline constexpr std::string_view kReasonCannotPlace =
    "The new archive cannot take the archive's name.";

}  // namespace kvr
