#include "archive/parallel_pack.h"

#include <string>

#include "archive/lending_pool.h"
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
    LendingPool<core::TokenEncoder> encoders;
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
        packed.block = core::PackedDataBlock(*encoders.lend(), contents, method,
                                             EntryProgress(here ? &progress : nullptr, before));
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
