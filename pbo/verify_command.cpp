#include <algorithm>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "archive_reader.h"
#include "byte_buffer.h"
#include "commands.h"
#include "entry_name.h"
#include "exit_code.h"
#include "mapped_file.h"
#include "native_names.h"
#include "ordered_jobs.h"
#include "progress_bar.h"
#include "report.h"

namespace pbo::cli {

namespace {

// Entries are expanded ahead on other threads while those waiting hold no more
// than this much content.
constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

// What reading one entry's data block at a given place found.
struct EntryCheck {
    EntryResult result;
    std::size_t start = 0;  // where the block was read from
    std::size_t end = 0;    // just after it
    bool placed = true;     // false: unreadable, so no later block can be located
    std::uint64_t contentBytes = 0;
};

// A block left to be read in turn.
EntryCheck NotReadAhead() {
    EntryCheck check;
    check.start = std::numeric_limits<std::size_t>::max();
    return check;
}

template <class OnGroup>
EntryCheck CheckEntryAt(std::span<const std::uint8_t> image, std::size_t start,
                        const EntryRecord& entry, ByteBuffer& contents, OnGroup&& onGroup) {
    ByteReader in(image, start);
    EntryCheck check;
    check.start = start;
    check.result = ReadEntryData(in, entry, contents, onGroup);
    check.end = in.position();
    check.placed = in.ok();
    check.contentBytes = contents.size();
    return check;
}

// Buffers for the threads that expand entries ahead: each takes one for an entry
// and gives it back, so there are no more buffers than threads and each is reused.
class BufferPool {
  public:
    ByteBuffer take() {
        std::lock_guard lock(mutex_);
        if (free_.empty())
            return {};
        ByteBuffer buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void giveBack(ByteBuffer buffer) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(buffer));
    }

  private:
    std::mutex mutex_;
    std::vector<ByteBuffer> free_;
};

// Where each entry's block starts if every data size field is right, as in the
// archives packers write: SIZE_MAX from a field that cannot be right onwards.
std::vector<std::size_t> StartsFromDataSizes(const std::vector<EntryRecord>& entries,
                                             std::size_t first) {
    constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> starts(entries.size(), kUnknown);
    std::size_t at = first;
    for (std::size_t i = 0; i < entries.size() && at != kUnknown; ++i) {
        starts[i] = at;
        const bool hasBlock = !entries[i].compressed() || entries[i].contentSize > 0;
        if (hasBlock && entries[i].dataSize < 0)
            at = kUnknown;
        else if (hasBlock)
            at += static_cast<std::size_t>(entries[i].dataSize);
    }
    return starts;
}

int VerifyOne(const std::string& archive, const Options& options, bool several) {
    const auto path = PathFromUtf8(archive);
    const std::string prefix = several ? archive + ": " : "";
    MappedFile mapped;
    std::optional<ArchiveReader> opened;
    if (const int code = OpenArchive(path, ShortHeader::Refuse, mapped, opened); code != kExitOk) {
        if (opened)
            std::cout << prefix << opened->header().entries.size()
                      << " entries, 0 bytes, header damaged\n";
        return code;
    }
    const std::span<const std::uint8_t> image = mapped.bytes();
    const auto& entries = opened->header().entries;

    // Blocks are expanded ahead on other threads at the places the data size
    // fields give; each result is taken in entry order only when its block started
    // where the one before really ended, and read again here otherwise. So what is
    // reported is what one reader walking the blocks in turn finds.
    const std::vector<std::size_t> guessed = StartsFromDataSizes(entries, opened->position());
    BufferPool buffers;
    // With one thread every block is read here, the bar moving inside it.
    const bool ahead = options.jobs > 1;
    auto expandAhead = [&](std::size_t i) {
        if (!ahead || guessed[i] == std::numeric_limits<std::size_t>::max())
            return NotReadAhead();
        ByteBuffer contents = buffers.take();
        EntryCheck check =
            CheckEntryAt(image, guessed[i], entries[i], contents, EntryProgress(nullptr, 0));
        buffers.giveBack(std::move(contents));
        return check;
    };

    ProgressBar progress(ExpandedTotal(opened->header()), options.progress);
    std::uint64_t bytes = 0;
    std::size_t damaged = 0, badNames = 0;
    std::size_t cursor = opened->position();  // where the next block really starts
    std::size_t located = 0;                  // entries whose blocks were found
    ByteBuffer contents;                      // for blocks read here: one buffer, never cleared
    auto take = [&](std::size_t i, EntryCheck& check) {
        const EntryRecord& entry = entries[i];
        const std::string name = EscapedName(entry.name);
        const std::string nameProblem = EntryNameProblem(entry.name);
        if (!nameProblem.empty()) {
            ++badNames;
            ReportError(path, name + ": name cannot be a file: " + nameProblem);
        }
        if (check.start != cursor)
            check = CheckEntryAt(image, cursor, entry, contents, EntryProgress(&progress, bytes));
        ++located;
        cursor = check.end;
        bytes += check.contentBytes;
        progress.update(bytes);
        if (check.result.status != EntryStatus::Ok) {
            ++damaged;
            ReportError(path, name + ": " + DescribeEntryDamage(check.result));
            return check.placed;
        }
        // The reader finds a compressed block's end by expanding it; the header's
        // data size must say the same, or another reader would lose its place.
        const std::size_t blockSize = check.end - check.start;
        if (entry.compressed() && static_cast<std::int64_t>(blockSize) != entry.dataSize) {
            ++damaged;
            ReportError(path, name + ": damaged: data size field says " +
                                  std::to_string(entry.dataSize) + ", its data block is " +
                                  std::to_string(blockSize) + " bytes");
        }
        return true;
    };
    const Lookahead lookahead{[&](std::size_t i) { return EntryFileSize(entries[i]); },
                              kAheadBytes};
    RunInOrder<EntryCheck>(entries.size(), options.jobs, expandAhead, take, lookahead);

    // A damaged block hides where every later block starts: those entries count as
    // damaged too, though each is not named.
    const std::size_t unread = entries.size() - located;
    if (unread > 0) {
        ReportError(path, std::to_string(unread) + " entries after it cannot be located");
        damaged += unread;
    } else if (cursor < image.size()) {
        ReportWarning(path, std::to_string(image.size() - cursor) +
                                " bytes after the last entry's data belong to no entry");
    }
    progress.finish();
    std::cout << prefix << entries.size() << " entries, " << bytes << " bytes, " << damaged
              << " damaged";
    if (badNames > 0)
        std::cout << ", " << badNames
                  << (badNames == 1 ? " name that cannot be a file"
                                    : " names that cannot be files");
    std::cout << '\n';
    return damaged == 0 && badNames == 0 ? kExitOk : kExitDamaged;
}

}  // namespace

int VerifyArchives(const std::vector<std::string>& archives, const Options& options) {
    int worst = kExitOk;
    for (const auto& archive : archives)
        worst = std::max(worst, VerifyOne(archive, options, archives.size() > 1));
    return worst;
}

}  // namespace pbo::cli
