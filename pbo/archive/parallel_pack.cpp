#include "archive/parallel_pack.h"

#include <memory>
#include <mutex>
#include <string>

#include "archive/ordered_jobs.h"
#include "disk/file_io.h"
#include "terminal/interrupt.h"
#include "terminal/report.h"

namespace pbo {

namespace {

constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

struct PackedFile {
    std::vector<std::uint8_t> block;
    std::size_t contentSize = 0;
    bool stored = false;  // --auto stored it: compressing would not have made it smaller
    std::string failure;  // why the file could not be packed; empty when it was
};

// Encoders kept from file to file and lent to whichever thread packs next, so that
// each one's memory is touched once. Not thread_local: in the Windows build
// (mingw-w64's emulated thread-local storage) a thread_local encoder's destructor,
// run as a worker thread ended, read a garbage pointer and crashed the pack.
class EncoderPool {
  public:
    std::unique_ptr<core::TokenEncoder> take() {
        const std::lock_guard lock(mutex_);
        if (idle_.empty())
            return std::make_unique<core::TokenEncoder>();
        std::unique_ptr<core::TokenEncoder> encoder = std::move(idle_.back());
        idle_.pop_back();
        return encoder;
    }
    void giveBack(std::unique_ptr<core::TokenEncoder> encoder) {
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(encoder));
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<core::TokenEncoder>> idle_;
};

}  // namespace

bool WriteDataBlocks(const std::vector<ScannedFile>& files, core::PackMethod method, bool autoStore,
                     unsigned jobs, std::vector<core::EntryRecord>& records, FileWriter& out,
                     const std::filesystem::path& archive, ProgressBar& progress,
                     const std::function<bool(std::size_t)>& beforeBlock) {
    std::vector<std::size_t> filled;  // the files that have a data block
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].size != 0)
            filled.push_back(i);

    // Progress within a file is shown only when it is encoded on this thread.
    const bool here = jobs <= 1;
    std::uint64_t done = 0;
    EncoderPool encoders;
    auto pack = [&](std::size_t k) {
        const ScannedFile& file = files[filled[k]];
        PackedFile packed;
        std::vector<std::uint8_t> contents;
        if (!ReadWholeFile(file.path, contents, packed.failure))
            return packed;
        if (contents.size() != file.size) {
            packed.failure = "changed while it was being packed";
            return packed;
        }
        packed.contentSize = contents.size();
        // `done` moves on the delivering thread: read only when that is this one.
        const std::uint64_t before = here ? done : 0;
        std::unique_ptr<core::TokenEncoder> encoder = encoders.take();
        packed.block = core::PackedDataBlock(*encoder, contents, method,
                                             EntryProgress(here ? &progress : nullptr, before));
        encoders.giveBack(std::move(encoder));
        if (autoStore && packed.block.size() >= contents.size()) {
            packed.block = std::move(contents);
            packed.stored = true;
        }
        return packed;
    };
    auto write = [&](std::size_t k, PackedFile& packed) {
        ThrowIfInterrupted();
        const ScannedFile& file = files[filled[k]];
        if (!packed.failure.empty()) {
            ReportError(file.path, packed.failure);
            return false;
        }
        if (beforeBlock && !beforeBlock(filled[k]))
            return false;
        done += packed.contentSize;
        progress.update(done);
        if (packed.block.size() > core::kLargestEntrySize) {
            ReportError(file.path, "compresses to " + std::to_string(packed.block.size()) +
                                       " bytes, more than the " +
                                       std::to_string(core::kLargestEntrySize) +
                                       " a data size field holds (--auto or --plain stores it)");
            return false;
        }
        core::EntryRecord& record = records[filled[k]];
        if (packed.stored)
            record = core::PackedRecord(file.name, packed.contentSize, file.timeStamp,
                                        core::PackMethod::Stored);
        record.dataSize = static_cast<std::int32_t>(packed.block.size());
        std::string reason;
        if (!out.write(packed.block, reason)) {
            ReportError(archive, "cannot write: " + reason);
            return false;
        }
        return true;
    };
    // Files are read and encoded ahead of the one being written while those waiting
    // hold no more than kAheadBytes of content, or while there are few of them.
    const Lookahead lookahead{[&](std::size_t k) { return files[filled[k]].size; }, kAheadBytes};
    if (!RunInOrder<PackedFile>(filled.size(), jobs, pack, write, lookahead))
        return false;
    return !beforeBlock || beforeBlock(files.size());
}

}  // namespace pbo
