#pragma once

// Reading an archive's data blocks in entry order, as one reader walking them in
// turn does, with the expansion done ahead on other threads.
//
// A compressed block's end is found only by expanding it, so where the next block
// starts is known only once the one before is read. Other threads therefore expand
// blocks at the places the data size fields give, as the archives packers write
// them; each result is taken only when its block started where the one before
// really ended, and is read again on the calling thread otherwise. What the caller
// is handed is thus the same for any number of threads.
//
// Entries the caller does not want are not expanded where that can be helped. A
// stored block, or an entry without one, is stepped over by its data size, which
// is where it ends for certain. After a token block that is stepped over the place
// of the next blocks is only claimed: a wanted entry there is taken at the claimed
// place when it is a token block that expands cleanly and ends exactly where its
// own data size says; otherwise the blocks in between are walked, token blocks
// expanded (never held) to find where they end. Trailing entries stepped over are
// taken as placed when their claimed end is the archive's end, give or take the
// tail the caller allows, and walked otherwise.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/archive_format.h"
#include "core/byte_buffer.h"
#include "core/entry_data.h"
#include "terminal/progress_bar.h"

namespace pbo {

// One entry's data block as read.
struct ReadBlock {
    core::EntryResult result;
    std::size_t start = 0;           // where the block was read from
    std::size_t end = 0;             // just after it
    bool placed = true;              // false: unreadable, so no later block can be located
    bool expanded = true;            // false: a token block stepped over, its end only claimed
    std::uint64_t contentBytes = 0;  // the contents' size, as ReadEntryData leaves it
    core::ByteBuffer contents;       // those bytes, when held
};

enum class Contents { Needed, NotNeeded };

// Takes a streamed entry's contents in order; false stops the run where it stands.
using ChunkSink = std::function<bool(std::span<const std::uint8_t>)>;

struct ReadOptions {
    Contents contents = Contents::NotNeeded;
    // The entries read; the others are stepped over as above. Empty: every entry.
    std::vector<bool> wanted;
    // With Contents::Needed, a wanted entry larger than kHeldAtMost is not held but
    // expanded on the calling thread and pushed, chunk by chunk, to the sink that
    // `open(index, sink)` sets; false from `open` stops the run. Without `open`
    // every entry is held.
    std::function<bool(std::size_t, ChunkSink&)> open;
    // Bytes after the last block that may stand at the archive's end.
    std::size_t tail = 0;
};

// Entries of up to this many content bytes are held whole (and read ahead); larger
// ones are streamed when the caller can take them so: 16 MiB keeps the threads
// busy on archives of many small entries, and the memory they hold bounded.
inline constexpr std::uint64_t kHeldAtMost = std::uint64_t{16} << 20;

struct BlocksRead {
    std::size_t located = 0;  // entries whose blocks were found (or stepped over)
    std::size_t end = 0;      // just after the last block read
};

// Reads the blocks of `entries` from `firstBlock` on and hands each to
// `take(index, block)` in entry order (stepped-over entries too, without
// contents), moving `progress` on by the contents' sizes. Stops after a block that
// is not placed, when `take` returns false, or when a sink or `open` does (then
// without calling `take` for that entry). `jobs` threads expand. Held blocks wait
// at most 2 * jobs at a time, within 64 MB together beside the next one to take,
// none above kHeldAtMost when streaming is on; unheld blocks are expanded through
// the chunked decoder's window (a quarter MiB), whatever the entries' sizes, and
// without contents the threads run up to 64 MB of content ahead. A damaged token
// block that is streamed is followed by zeros up to its content size, as
// ReadEntryData leaves it. Throws Interrupted once an interrupt has arrived.
BlocksRead ReadBlocksInOrder(std::span<const std::uint8_t> image,
                             const std::vector<core::EntryRecord>& entries, std::size_t firstBlock,
                             unsigned jobs, const ReadOptions& options, ProgressBar& progress,
                             const std::function<bool(std::size_t, ReadBlock&)>& take);

}  // namespace pbo
