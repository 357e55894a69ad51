#include "archive/read_ahead.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <optional>

#include "archive/lending_pool.h"
#include "archive/ordered_jobs.h"
#include "core/byte_reader.h"
#include "core/chunked_token_decoder.h"
#include "core/entry_stream.h"
#include "terminal/interrupt.h"
#include "terminal/report.h"

namespace pbo {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

// Blocks are expanded ahead while a few wait to be taken and hold no more than
// this much content; the next one to take always is.
constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

// A streamed stored block reaches its sink a mebibyte at a time, so that the bar
// moves and an interrupt is seen inside a large entry too.
constexpr std::size_t kStoredPiece = std::size_t{1} << 20;

// The image from a block's first byte on, handed out a piece at a time.
class PiecedSource {
  public:
    explicit PiecedSource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    std::span<const std::uint8_t> peek() const {
        return rest_.first(std::min(rest_.size(), kStoredPiece));
    }
    void skip(std::size_t n) { rest_ = rest_.subspan(n); }
    std::uint64_t remaining() const { return rest_.size(); }

  private:
    std::span<const std::uint8_t> rest_;
};

// Pushes `count` zero bytes to `sink`: false when it stops.
bool PushZeros(const ChunkSink& sink, std::uint64_t count) {
    static const std::array<std::uint8_t, 1 << 16> kZeros{};
    while (count != 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, kZeros.size()));
        if (!sink(std::span<const std::uint8_t>(kZeros.data(), n)))
            return false;
        count -= n;
    }
    return true;
}

// Reads the block at `start`. With `keep`, its contents are left in
// block.contents; without, they are expanded through the chunked decoder's small
// window, summed as they go and pushed to `sink` when there is one, never held:
// an entry of any size costs a thread a quarter MiB. Every way gives the same
// result, end and content count. False when the sink stopped the entry.
using DecoderPool = LendingPool<core::ChunkedTokenDecoder>;
template <class OnGroup>
bool ReadBlockAt(DecoderPool& decoders, std::span<const std::uint8_t> image, std::size_t start,
                 const core::EntryRecord& entry, ReadBlock& block, bool keep, const ChunkSink* sink,
                 OnGroup&& onGroup) {
    block.start = start;
    block.expanded = true;
    if (keep || start > image.size()) {
        core::ByteReader in(image, start);
        block.result = ReadEntryData(in, entry, block.contents, onGroup);
        block.end = in.position();
        block.placed = in.ok();
        block.contentBytes = block.contents.size();
        return true;
    }
    block.contents.clear();
    const DecoderPool::Loan decoder = decoders.lend();
    PiecedSource in(image.subspan(start));
    std::uint64_t produced = 0;
    const auto pushed = [&](std::span<const std::uint8_t> bytes) {
        produced += bytes.size();
        return sink == nullptr || (*sink)(bytes);
    };
    const std::optional<core::EntryResult> result =
        core::StreamEntryData(in, entry, *decoder, pushed, onGroup);
    if (!result)
        return false;
    block.result = *result;
    block.end = image.size() - static_cast<std::size_t>(in.remaining());
    block.placed = block.result.status != core::EntryStatus::Damaged;
    // ReadEntryData leaves a damaged compressed entry's contents at their full size
    // (zeros after the damage), or empty when the size could never be reached.
    if (entry.compressed() && block.result.status == core::EntryStatus::Damaged) {
        const std::uint64_t full = block.result.decode == core::DecodeStatus::TooLarge
                                       ? 0
                                       : static_cast<std::uint64_t>(entry.contentSize);
        if (sink != nullptr && produced < full && !PushZeros(*sink, full - produced))
            return false;
        produced = full;
    }
    block.contentBytes = produced;
    return true;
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

// Adds a block's claimed size to `at`: kUnknown from a claim that cannot be right.
std::size_t AfterClaim(std::size_t at, const core::EntryRecord& entry) {
    const std::optional<std::uint64_t> size = core::ClaimedBlockSize(entry);
    return at == kUnknown || !size ? kUnknown : at + static_cast<std::size_t>(*size);
}

// Where each entry's block starts if every data size field is right: kUnknown from
// a field that cannot be right onwards.
std::vector<std::size_t> StartsFromDataSizes(const std::vector<core::EntryRecord>& entries,
                                             std::size_t first) {
    std::vector<std::size_t> starts(entries.size(), kUnknown);
    std::size_t at = first;
    for (std::size_t i = 0; i < entries.size() && at != kUnknown; ++i) {
        starts[i] = at;
        at = AfterClaim(at, entries[i]);
    }
    return starts;
}

}  // namespace

BlocksRead ReadBlocksInOrder(std::span<const std::uint8_t> image,
                             const std::vector<core::EntryRecord>& entries, std::size_t firstBlock,
                             unsigned jobs, const ReadOptions& options, ProgressBar& progress,
                             const std::function<bool(std::size_t, ReadBlock&)>& take) {
    const std::vector<std::size_t> guessed = StartsFromDataSizes(entries, firstBlock);
    // With one thread every block is read on this one, the bar moving inside it.
    const bool ahead = jobs > 1;
    const bool handOver = options.contents == Contents::Needed;
    const auto wanted = [&](std::size_t i) { return options.wanted.empty() || options.wanted[i]; };
    const auto streamed = [&](std::size_t i) {
        return handOver && options.open && core::FileSizeOf(entries[i]) > kHeldAtMost;
    };
    BufferPool buffers;
    DecoderPool decoders;
    auto expand = [&](std::size_t i) {
        ReadBlock block;
        block.start = kUnknown;
        if (!ahead || guessed[i] == kUnknown || !wanted(i) || streamed(i))
            return block;
        block.contents = buffers.take();
        ReadBlockAt(decoders, image, guessed[i], entries[i], block, handOver, nullptr,
                    EntryProgress(nullptr, 0));
        if (!handOver)
            buffers.giveBack(std::move(block.contents));
        return block;
    };

    BlocksRead read;
    read.end = firstBlock;
    std::uint64_t done = 0;
    // Hands a located block over; false ends the run.
    auto hand = [&](std::size_t i, ReadBlock& block) {
        ThrowIfInterrupted();
        ++read.located;
        read.end = block.end;
        done += block.expanded ? block.contentBytes : core::FileSizeOf(entries[i]);
        progress.update(done);
        return take(i, block) && block.placed;
    };
    // Entries stepped over since read.end, which their ends are not certain after,
    // and where the data sizes put the block after them.
    std::vector<std::size_t> passed;
    std::size_t claimed = kUnknown;
    // Reads the passed entries at their real places, expanding token blocks.
    auto walkPassed = [&] {
        for (const std::size_t j : passed) {
            ReadBlock block;
            ReadBlockAt(decoders, image, read.end, entries[j], block, false, nullptr,
                        EntryProgress(&progress, done));
            if (!hand(j, block))
                return false;
        }
        passed.clear();
        return true;
    };
    // Hands the passed entries over where the data sizes put them.
    auto placePassed = [&] {
        for (const std::size_t j : passed) {
            ReadBlock block;
            block.start = read.end;
            block.end = AfterClaim(read.end, entries[j]);
            block.expanded = core::BlockKindOf(entries[j]) != core::BlockKind::Tokens;
            if (!hand(j, block))
                return false;
        }
        passed.clear();
        return true;
    };
    // Whether a held token block read at the claimed place confirms it.
    auto confirms = [&](std::size_t i, const ReadBlock& block) {
        return block.start == claimed && block.result.status == core::EntryStatus::Ok &&
               block.end - block.start == static_cast<std::size_t>(entries[i].dataSize);
    };

    auto deliver = [&](std::size_t i, ReadBlock& block) {
        if (!wanted(i)) {
            if (passed.empty() && core::BlockKindOf(entries[i]) != core::BlockKind::Tokens) {
                ReadBlock stepped;
                ReadBlockAt(decoders, image, read.end, entries[i], stepped, false, nullptr,
                            EntryProgress(nullptr, 0));
                return hand(i, stepped);
            }
            if (passed.empty())
                claimed = read.end;
            passed.push_back(i);
            claimed = AfterClaim(claimed, entries[i]);
            return true;
        }
        if (!passed.empty()) {
            const bool mayConfirm = claimed != kUnknown && claimed <= image.size() &&
                                    core::BlockKindOf(entries[i]) == core::BlockKind::Tokens &&
                                    !streamed(i);
            if (mayConfirm && block.start != claimed) {
                if (block.contents.capacity() == 0)
                    block.contents = buffers.take();
                ReadBlockAt(decoders, image, claimed, entries[i], block, handOver, nullptr,
                            EntryProgress(nullptr, 0));
            }
            if (mayConfirm && confirms(i, block)) {
                if (!placePassed())
                    return false;
            } else if (!walkPassed()) {
                return false;
            }
        }
        if (streamed(i)) {
            ChunkSink sink;
            if (!options.open(i, sink))
                return false;
            ReadBlock streamedBlock;
            if (!ReadBlockAt(decoders, image, read.end, entries[i], streamedBlock, false, &sink,
                             EntryProgress(&progress, done)))
                return false;
            return hand(i, streamedBlock);
        }
        if (block.start != read.end) {
            if (block.contents.capacity() == 0)
                block.contents = buffers.take();
            ReadBlockAt(decoders, image, read.end, entries[i], block, handOver, nullptr,
                        EntryProgress(&progress, done));
        }
        const bool carryOn = hand(i, block);
        if (block.contents.capacity() != 0)
            buffers.giveBack(std::move(block.contents));
        return carryOn;
    };
    const Lookahead lookahead{[&](std::size_t i) {
                                  return wanted(i) && !streamed(i) ? core::FileSizeOf(entries[i])
                                                                   : std::uint64_t{0};
                              },
                              kAheadBytes, handOver};
    const bool completed = RunInOrder<ReadBlock>(entries.size(), jobs, expand, deliver, lookahead);
    if (completed && !passed.empty()) {
        const bool claimedEnd = claimed != kUnknown && claimed <= image.size() &&
                                image.size() - claimed <= options.tail;
        if (claimedEnd)
            placePassed();
        else
            walkPassed();
    }
    return read;
}

}  // namespace pbo
