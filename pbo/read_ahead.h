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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "archive_format.h"
#include "byte_buffer.h"
#include "entry_data.h"
#include "progress_bar.h"

namespace pbo {

// One entry's data block as read.
struct ReadBlock {
    core::EntryResult result;
    std::size_t start = 0;           // where the block was read from
    std::size_t end = 0;             // just after it
    bool placed = true;              // false: unreadable, so no later block can be located
    std::uint64_t contentBytes = 0;  // the contents' size, as ReadEntryData leaves it
    core::ByteBuffer contents;       // those bytes, when the caller asked for them
};

enum class Contents { Needed, NotNeeded };

struct BlocksRead {
    std::size_t located = 0;  // entries whose blocks were found
    std::size_t end = 0;      // just after the last block read
};

// Reads the blocks of `entries` from `firstBlock` on and hands each to
// `take(index, block)` in entry order, moving `progress` on by the contents'
// sizes. Stops after a block that is not placed, or when `take` returns false.
// `jobs` threads expand. Blocks handed over with their contents are at most
// 2 * jobs waiting, holding at most one entry's contents beyond 64 MB; without,
// no contents are held at all: each thread expands and sums through the chunked
// decoder's window (a quarter MiB), whatever the entries' sizes, and they run up
// to 64 MB of content ahead. Throws Interrupted once an interrupt has arrived.
BlocksRead ReadBlocksInOrder(std::span<const std::uint8_t> image,
                             const std::vector<core::EntryRecord>& entries, std::size_t firstBlock,
                             unsigned jobs, Contents contents, ProgressBar& progress,
                             const std::function<bool(std::size_t, const ReadBlock&)>& take);

}  // namespace pbo
