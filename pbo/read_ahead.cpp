#include "read_ahead.h"

#include <limits>
#include <mutex>
#include <optional>

#include "byte_reader.h"
#include "interrupt.h"
#include "ordered_jobs.h"
#include "report.h"

namespace pbo {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

// Blocks are expanded ahead while a few wait to be taken and hold no more than
// this much content; the next one to take always is.
constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

template <class OnGroup>
void ReadBlockAt(std::span<const std::uint8_t> image, std::size_t start,
                 const core::EntryRecord& entry, ReadBlock& block, OnGroup&& onGroup) {
    core::ByteReader in(image, start);
    block.start = start;
    block.result = ReadEntryData(in, entry, block.contents, onGroup);
    block.end = in.position();
    block.placed = in.ok();
    block.contentBytes = block.contents.size();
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
        ReadBlockAt(image, guessed[i], entries[i], block, EntryProgress(nullptr, 0));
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
            ReadBlockAt(image, read.end, entries[i], block, EntryProgress(&progress, done));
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
