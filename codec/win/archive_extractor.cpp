#include "archive_extractor.h"

#include <new>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "delete_folder_tree.h"
#include "entry_name.h"
#include "error_box.h"
#include "folder_ops.h"
#include "progress.h"
#include "time_stamps.h"
#include "worker_paths.h"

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
        std::vector<std::uint8_t> image;
        if (files_.readWholeFile(archivePath, image) != ReadStatus::Ok)
            return false;

        progress_.showText(kPhaseReadEntries);
        core::ArchiveReader reader(image);
        if (reader.headerStatus() != core::HeaderStatus::Ok)
            return false;
        total_ = ExtractionProgressTotal(reader.header());

        const std::string folder = ExtractionFolder(destination, archivePath);
        if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFolderTree(folder);
        win32::CreateFolderChain(folder);

        progress_.showText("0 %");
        std::vector<std::uint8_t> contents;
        while (reader.hasNext()) {
            if (!extractEntry(reader, folder, bias, contents))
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

    bool extractEntry(core::ArchiveReader& reader, const std::string& folder, long bias,
                      std::vector<std::uint8_t>& contents) {
        const core::EntryRecord& entry = reader.nextRecord();
        const std::uint32_t start = static_cast<std::uint32_t>(done_);
        auto onGroup = [&](std::size_t produced) {
            done_ = static_cast<std::int32_t>(start + static_cast<std::uint32_t>(produced));
            progress_.reportOnStride(done_, total_);
        };

        const bool writable = core::IsSafeEntryName(entry.name) && FitsUnderAnyFolder(entry.name) &&
                              win32::CreateFolderChain(CutToPathLimit(
                                  folder + "\\" + std::string(core::EntryFolder(entry.name))));
        const core::EntryResult result = reader.readNext(contents, onGroup);
        if (!entry.compressed())
            done_ = static_cast<std::int32_t>(start + contents.size());
        if (result.status == core::EntryStatus::Damaged)
            return false;
        // An entry that may not be written has had its block read and dropped.
        if (!writable)
            return true;
        if (result.status == core::EntryStatus::ChecksumMismatch)
            ShowErrorBox(args_.owner, ChecksumMismatchText(entry.name, result));

        const std::string path = folder + "\\" + entry.name;
        auto file = files_.createFile(path);
        if (!file || !file->write(contents) || !file->close())
            return false;
        SetLastWriteTime(path.c_str(), entry.timeStamp, bias);
        return true;
    }

    const WorkerArgs& args_;
    FileSystem& files_;
    ProgressDisplay progress_;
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
