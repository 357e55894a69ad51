#include "read_ahead.h"

#include <limits>
#include <mutex>
#include <optional>

#include "byte_reader.h"
#include "chunked_token_decoder.h"
#include "entry_stream.h"
#include "interrupt.h"
#include "ordered_jobs.h"
#include "report.h"

namespace pbo {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

// Blocks are expanded ahead while a few wait to be taken and hold no more than
// this much content; the next one to take always is.
constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

// Reads the block at `start`. With `keep`, its contents are left in
// block.contents; without, they are expanded through the chunked decoder's small
// window and summed as they go, never held: an entry of any size costs a thread
// a quarter MiB. Both ways give the same result, end and content count.
template <class OnGroup>
void ReadBlockAt(std::span<const std::uint8_t> image, std::size_t start,
                 const core::EntryRecord& entry, ReadBlock& block, bool keep, OnGroup&& onGroup) {
    block.start = start;
    if (keep || start > image.size()) {
        core::ByteReader in(image, start);
        block.result = ReadEntryData(in, entry, block.contents, onGroup);
        block.end = in.position();
        block.placed = in.ok();
        block.contentBytes = block.contents.size();
        return;
    }
    thread_local core::ChunkedTokenDecoder decoder;
    core::SpanSource in(image.subspan(start));
    std::uint64_t produced = 0;
    const auto counted = [&produced](std::span<const std::uint8_t> bytes) {
        produced += bytes.size();
        return true;
    };
    block.result = *core::StreamEntryData(in, entry, decoder, counted, onGroup);
    block.end = image.size() - static_cast<std::size_t>(in.remaining());
    block.placed = block.result.status != core::EntryStatus::Damaged;
    // ReadEntryData leaves a damaged compressed entry's contents at their full size
    // (zeros after the damage), or empty when the size could never be reached.
    if (entry.compressed() && block.result.status == core::EntryStatus::Damaged)
        produced = block.result.decode == core::DecodeStatus::TooLarge
                       ? 0
                       : static_cast<std::uint64_t>(entry.contentSize);
    block.contentBytes = produced;
}

// Buffers taken back from blocks already handed over, so that each is reused; one
// that grew past the look-ahead budget is let go, so that a heavy entry's memory
// is not held while the lighter ones after it are read.
class BufferPool {
  public:
    core::ByteBuffer take() {
        std::lock_guard lock(mutex_);
        if (free_.empty())
            return {};
        core::ByteBuffer buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void giveBack(core::ByteBuffer buffer) {
        if (buffer.capacity() > kAheadBytes)
            return;
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(buffer));
    }

  private:
    std::mutex mutex_;
    std::vector<core::ByteBuffer> free_;
};

// Where each entry's block starts if every data size field is right: kUnknown from
// a field that cannot be right onwards.
std::vector<std::size_t> StartsFromDataSizes(const std::vector<core::EntryRecord>& entries,
                                             std::size_t first) {
    std::vector<std::size_t> starts(entries.size(), kUnknown);
    std::size_t at = first;
    for (std::size_t i = 0; i < entries.size() && at != kUnknown; ++i) {
        starts[i] = at;
        const std::optional<std::uint64_t> size = core::ClaimedBlockSize(entries[i]);
        at = size ? at + static_cast<std::size_t>(*size) : kUnknown;
    }
    return starts;
}

}  // namespace

BlocksRead ReadBlocksInOrder(std::span<const std::uint8_t> image,
                             const std::vector<core::EntryRecord>& entries, std::size_t firstBlock,
                             unsigned jobs, Contents contents, ProgressBar& progress,
                             const std::function<bool(std::size_t, const ReadBlock&)>& take) {
    const std::vector<std::size_t> guessed = StartsFromDataSizes(entries, firstBlock);
    // With one thread every block is read on this one, the bar moving inside it.
    const bool ahead = jobs > 1;
    const bool handOver = contents == Contents::Needed;
    BufferPool buffers;
    auto expand = [&](std::size_t i) {
        ReadBlock block;
        block.start = kUnknown;
        if (!ahead || guessed[i] == kUnknown)
            return block;
        block.contents = buffers.take();
        ReadBlockAt(image, guessed[i], entries[i], block, handOver, EntryProgress(nullptr, 0));
        if (!handOver)
            buffers.giveBack(std::move(block.contents));
        return block;
    };

    BlocksRead read;
    read.end = firstBlock;
    std::uint64_t done = 0;
    auto deliver = [&](std::size_t i, ReadBlock& block) {
        if (block.start != read.end) {
            if (block.contents.capacity() == 0)
                block.contents = buffers.take();
            ReadBlockAt(image, read.end, entries[i], block, handOver,
                        EntryProgress(&progress, done));
        }
        ThrowIfInterrupted();
        ++read.located;
        read.end = block.end;
        done += block.contentBytes;
        progress.update(done);
        const bool carryOn = take(i, block) && block.placed;
        if (block.contents.capacity() != 0)
            buffers.giveBack(std::move(block.contents));
        return carryOn;
    };
    const Lookahead lookahead{[&](std::size_t i) { return core::FileSizeOf(entries[i]); },
                              kAheadBytes, handOver};
    RunInOrder<ReadBlock>(entries.size(), jobs, expand, deliver, lookahead);
    return read;
}

}  // namespace pbo
