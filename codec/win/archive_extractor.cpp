#include "win/archive_extractor.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "core/chunked_token_decoder.h"
#include "core/entry_name.h"
#include "core/entry_stream.h"
#include "win/archive_input.h"
#include "win/entry_folders.h"
#include "win/error_box.h"
#include "win/progress.h"
#include "win/time_stamps.h"
#include "win/worker_paths.h"
#include "win32/folder_ops.h"
#include "win32/tree_removal.h"

namespace kvr {

namespace {

std::string ChecksumMismatchText(const std::string& name, const core::EntryResult& result) {
    return "CRC is not matched. File is corrupted: " + name + "\r\nOriginal crc:\t" +
           std::to_string(static_cast<std::int32_t>(result.storedChecksum)) + "\r\nCurrent crc:\t" +
           std::to_string(static_cast<std::int32_t>(result.actualChecksum));
}

class Extraction {
  public:
    Extraction(const WorkerArgs& args, FileSystem& files)
        : args_(args), files_(files), progress_(args.progressBar, args.percentLabel) {}

    void resetProgress() { progress_.reset(); }

    bool run(const std::string& archivePath, const std::string& destination) {
        const long bias = ZoneBias();

        progress_.showText(kPhaseLoadFile);
        ReadStatus status;
        auto file = files_.openFile(archivePath, status);
        if (!file)
            return false;
        ArchiveInput input(std::move(file));

        progress_.showText(kPhaseReadEntries);
        core::Header header;
        if (!input.readHeader(header))
            return false;
        total_ = ExtractionProgressTotal(header);

        const std::string folder = ExtractionFolder(destination, archivePath);
        if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
            win32::RemoveTree(folder);
        win32::CreateFolderChain(folder);
        EntryFolders folders(folder);

        progress_.showText("0 %");
        for (const core::EntryRecord& entry : header.entries) {
            if (!extractEntry(input, entry, folder, folders, bias))
                return false;
            progress_.report(done_, total_);
        }
        return true;
    }

  private:
    // A name too long to be a file under even the shortest folder ("C:\x", the
    // separator, the name and its NUL within MAX_PATH) is one Windows cannot hold:
    // a name cut to 255 bytes is such a name. It is skipped like a name that would
    // leave the folder, instead of ending the extraction. Names that fail only
    // because the extraction folder is deep still end it, as any file that cannot
    // be created does.
    static bool FitsUnderAnyFolder(const std::string& name) {
        constexpr std::size_t kShortestFolder = 4;  // "C:\x"
        return kShortestFolder + 1 + name.size() < MAX_PATH;
    }

    // Streams one entry's block from `input` into its file, in chunks. The file is
    // created before its contents exist; when the block then proves damaged or the
    // archive cannot be read on, the file is removed again, so that only complete
    // files stay: a caller never finds a file that looks whole but is not.
    bool extractEntry(ArchiveInput& input, const core::EntryRecord& entry,
                      const std::string& folder, EntryFolders& folders, long bias) {
        const std::uint32_t start = static_cast<std::uint32_t>(done_);
        auto onGroup = [&](std::size_t produced) {
            done_ = static_cast<std::int32_t>(start + static_cast<std::uint32_t>(produced));
            progress_.reportWithinEntry(done_, total_);
        };

        const std::string_view entryFolder = core::EntryFolder(entry.name);
        const std::string madeFolder = CutToPathLimit(folder + "\\" + std::string(entryFolder));
        const bool writable =
            core::IsSafeEntryName(entry.name) && FitsUnderAnyFolder(entry.name) &&
            folders.make(std::string_view(madeFolder)
                             .substr(std::min(folder.size() + 1, madeFolder.size())));
        // An entry that may not be written has its block read and dropped. A folder
        // cut short by the path limit is not the file's folder, which then cannot be
        // created.
        const std::string path = folder + "\\" + entry.name;
        std::unique_ptr<OutputFile> file;
        if (writable && (!folders.holds(entryFolder) || !(file = files_.createFile(path))))
            return false;

        std::uint32_t read = 0;
        auto sink = [&](std::span<const std::uint8_t> bytes) {
            read += static_cast<std::uint32_t>(bytes.size());
            if (!entry.compressed())
                progress_.keepResponsive();
            return !file || file->write(bytes);
        };
        const auto result = core::StreamEntryData(input, entry, decoder_, sink, onGroup);
        if (!entry.compressed())
            done_ = static_cast<std::int32_t>(start + read);
        // A failed write ends the extraction with what was written, as it always has.
        if (!result)
            return false;
        // A block cut short by a failed read is as broken as a damaged one; the bytes
        // read before the failure were sound.
        if (result->status == core::EntryStatus::Damaged ||
            (result->status == core::EntryStatus::ShortData && input.failed())) {
            if (file) {
                file.reset();
                files_.deleteFile(path);
            }
            return false;
        }
        if (!file)
            return true;
        if (result->status == core::EntryStatus::ChecksumMismatch)
            ShowErrorBox(args_.owner, ChecksumMismatchText(entry.name, *result));
        // On the open handle, after the last write; a failure changes nothing else.
        if (const auto time = TimeStampToFileTime(entry.timeStamp, bias))
            file->setLastWriteTime(*time);
        return file->close();
    }

    const WorkerArgs& args_;
    FileSystem& files_;
    ProgressDisplay progress_;
    core::ChunkedTokenDecoder decoder_;
    std::int32_t done_ = 0;
    std::int32_t total_ = 0;
};

}  // namespace

std::int32_t ExtractionProgressTotal(const core::Header& header) {
    std::uint32_t total = 0;
    auto add = [&total](const core::EntryRecord& record) {
        total += static_cast<std::uint32_t>(record.contentSize != 0 ? record.contentSize
                                                                    : record.dataSize);
    };
    for (const core::EntryRecord& record : header.entries)
        add(record);
    add(header.endRecord);
    return static_cast<std::int32_t>(total);
}

bool ExtractArchive(const WorkerArgs& args, FileSystem& files) {
    const std::string destination = CopyPathArgument(args.destination);
    const std::string archivePath = args.path ? args.path : "";
    if (!win32::FileExists(archivePath)) {
        ShowErrorBox(args.owner, MissingInputText(kFileMissing, archivePath));
        return false;
    }
    try {
        Extraction extraction(args, files);
        extraction.resetProgress();
        return extraction.run(archivePath, destination);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace kvr
