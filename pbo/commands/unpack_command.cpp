#include <algorithm>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "archive/read_ahead.h"
#include "commands/commands.h"
#include "commands/unpack_plan.h"
#include "core/entry_data.h"
#include "disk/native_names.h"
#include "disk/output_folder.h"
#include "disk/own_files.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedSuffix = ".damaged";

// With --force, the files and links that stand where folders must go are removed
// before anything is written. False (reported) when one cannot be.
bool RemoveBlockers(const fs::path& folder, const UnpackPlan& plan) {
    for (const std::string& blocker : plan.blockers) {
        std::string reason;
        if (!OutputFolder::RemoveBlocking(folder, blocker, reason)) {
            ReportError(folder, "cannot remove " + EscapedName(blocker) +
                                    " to make a folder there: " + reason);
            return false;
        }
        ReportWarning(folder, EscapedName(blocker) + " replaced by a folder (--force)");
    }
    return true;
}

// A damaged entry is never written under its own name, where it would look whole:
// it is reported, and with --keep-damaged its contents, as far as they could be
// read, are written as NAME.damaged. A streamed entry's contents are already in
// `streamed`, under a hidden name: that file is kept under the marked name or
// removed.
void KeepDamaged(OutputFolder& output, const fs::path& archive, const core::EntryRecord& entry,
                 const std::string& damage, const std::string& file, const ReadBlock& block,
                 EntryFile* streamed, bool keep) {
    if (!keep) {
        if (streamed != nullptr)
            streamed->discard();
        ReportError(archive, damage + "; not written (--keep-damaged keeps what was read as " +
                                 EscapedName(file) + kDamagedSuffix + ")");
        return;
    }
    const std::string marked = file + kDamagedSuffix;
    std::string reason;
    const bool kept =
        streamed != nullptr
            ? streamed->finish(kDamagedSuffix, entry.timeStamp, /*replace=*/false, reason)
            : output.write(marked, block.contents, entry.timeStamp, /*replace=*/false, reason);
    if (kept)
        ReportError(archive, damage + "; what was read is kept as " + EscapedName(marked));
    else
        ReportError(archive, damage + "; cannot keep it as " + EscapedName(marked) + ": " + reason);
}

// Writes the entries the plan says as the blocks are handed over in order
// (ReadBlocksInOrder): an entry held whole is written from its buffer, a large one
// streamed into its file as it is expanded (open(), then take()). Keeps what the
// whole run has to tell at its end: whether a write failed (the unpack stops),
// whether damage was found, and whether a cut or unreadable block was told with
// the entries after it, which are then not told again.
class EntryWriter {
  public:
    EntryWriter(OutputFolder& output, const fs::path& archive, const fs::path& folder,
                const std::vector<core::EntryRecord>& entries, const UnpackPlan& plan,
                bool keepDamaged)
        : output_(output),
          archive_(archive),
          folder_(folder),
          entries_(entries),
          plan_(plan),
          keepDamaged_(keepDamaged) {}

    // Begins the file of a streamed entry; `sink` then takes its contents.
    bool open(std::size_t index, ChunkSink& sink) {
        if (!output_.create(plan_.files[index], plan_.entries[index] == Plan::Replace, streamed_,
                            reason_))
            return fail(index);
        streaming_ = true;
        sink = [this, index](std::span<const std::uint8_t> bytes) {
            return streamed_.append(bytes, reason_) || fail(index);
        };
        return true;
    }

    // The block of entry `index`, read: written, kept as damaged, or passed over.
    // False stops the reading.
    bool take(std::size_t index, const ReadBlock& block) {
        const core::EntryRecord& entry = entries_[index];
        const core::EntryResult& result = block.result;
        EntryFile* const file = streaming_ ? &streamed_ : nullptr;
        streaming_ = false;
        const bool hidesRest =
            EndsInsideBlock(result) || result.status == core::EntryStatus::Damaged;
        if (!plan_.writes(index) || (restTold_ && result.status != core::EntryStatus::Ok)) {
            if (file != nullptr)
                file->discard();
            if (result.status == core::EntryStatus::Damaged && !restTold_)
                ReportError(archive_, EscapedName(entry.name) + ": " +
                                          BlockDamageText(entries_, index, result));
            damaged_ = damaged_ || result.status == core::EntryStatus::Damaged || restTold_;
            restTold_ = restTold_ || result.status == core::EntryStatus::Damaged;
            return result.status != core::EntryStatus::Damaged;
        }
        if (result.status != core::EntryStatus::Ok) {
            damaged_ = true;
            restTold_ = hidesRest;
            KeepDamaged(output_, archive_, entry,
                        EscapedName(entry.name) + ": " + BlockDamageText(entries_, index, result),
                        plan_.files[index], block, file, keepDamaged_);
            // A block that could not be read hides where the next one starts.
            return result.status != core::EntryStatus::Damaged;
        }
        // Its contents are whole, but its record is not: every other reader, the
        // library among them, places the later blocks by that field. Damaged, as
        // verify, cat, add and rm call it.
        if (const std::string problem = BlockSizeProblem(entry, block.end - block.start);
            block.expanded && !problem.empty()) {
            damaged_ = true;
            KeepDamaged(output_, archive_, entry, EscapedName(entry.name) + ": " + problem,
                        plan_.files[index], block, file, keepDamaged_);
            return true;
        }
        const bool replace = plan_.entries[index] == Plan::Replace;
        const bool ok = file != nullptr ? file->finish("", entry.timeStamp, replace, reason_)
                                        : output_.write(plan_.files[index], block.contents,
                                                        entry.timeStamp, replace, reason_);
        if (!ok)
            return fail(index);
        ++written_;
        return true;
    }

    bool writeFailed() const { return writeFailed_; }
    bool damaged() const { return damaged_; }
    // A cut or unreadable block was told, with the entries after it.
    bool restTold() const { return restTold_; }

  private:
    bool fail(std::size_t index) {
        ReportError(archive_, EscapedName(entries_[index].name) + ": cannot write under " +
                                  Utf8FromPath(folder_) + ": " + reason_);
        ReportNote("unpack stopped: " + std::to_string(written_) + " of " +
                   std::to_string(plan_.writeCount()) + " entries written");
        writeFailed_ = true;
        return false;
    }

    OutputFolder& output_;
    const fs::path& archive_;
    const fs::path& folder_;
    const std::vector<core::EntryRecord>& entries_;
    const UnpackPlan& plan_;
    const bool keepDamaged_;
    std::string reason_;
    EntryFile streamed_;  // the streamed entry being written, if any
    bool streaming_ = false;
    std::size_t written_ = 0;
    bool writeFailed_ = false;
    bool damaged_ = false;
    bool restTold_ = false;
};

// Writes what the plan says, reading the blocks in order: the exit code.
//
// Entries up to kHeldAtMost are expanded ahead on other threads into buffers and
// written from them here, which keeps archives of many small entries quick; larger
// ones are expanded here, a chunk at a time, into a file under a hidden name that
// takes the entry's name only once its checksum is known to be right, so memory
// stays bounded whatever an entry's size. Entries not selected are stepped over,
// not expanded, where the data sizes allow (read_ahead.h).
int WriteEntries(OpenedArchive& opened, const fs::path& archive, const fs::path& folder,
                 const Options& options, const UnpackPlan& plan) {
    const std::span<const std::uint8_t> image = opened.image();
    const auto& entries = opened.header().entries;
    OutputFolder output;
    std::string reason;
    if (!output.open(folder, reason)) {
        ReportError(folder, reason);
        return kExitFailure;
    }
    if (plan.writeProductBlock &&
        !output.write(kProductBlockFile, image.first(core::kProductBlockSize), 0,
                      plan.replaceProductBlock, reason)) {
        ReportError(folder / kProductBlockFile, reason);
        return kExitFailure;
    }

    ProgressBar progress(core::ExpandedTotal(opened.header()), options.progress);
    EntryWriter writer(output, archive, folder, entries, plan, options.keepDamaged);
    ReadOptions reading;
    reading.contents = Contents::Needed;
    reading.wanted.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        reading.wanted[i] = plan.writes(i);
    reading.open = [&](std::size_t index, ChunkSink& sink) { return writer.open(index, sink); };
    reading.tail = kToleratedTail;
    const BlocksRead read = ReadBlocksInOrder(
        image, entries, opened.reader().position(), options.jobs, reading, progress,
        [&](std::size_t index, const ReadBlock& block) { return writer.take(index, block); });
    if (writer.writeFailed())
        return kExitFailure;
    progress.finish();
    bool damaged = writer.damaged();
    const std::size_t unread = entries.size() - read.located;
    if (writer.restTold()) {
        damaged = true;  // told with the block that hides them
    } else if (unread > 0) {
        ReportError(archive, Counted(unread, "entry", "entries") + " cannot be located");
        damaged = true;
    } else if (ReportLeftover(archive, image.size() - read.end)) {
        damaged = true;
    }
    return damaged ? kExitDamaged : kExitOk;
}

}  // namespace

int UnpackArchive(const std::string& archiveText, const std::string& folderText,
                  const std::vector<std::string>& patterns, const Options& options) {
    const fs::path archive = PathFromUtf8(archiveText);
    const fs::path folder = PathFromUtf8(folderText);
    OpenedArchive opened;
    if (const int code = opened.open(archive, ShortHeader::Refuse); code != kExitOk)
        return code;
    const auto& entries = opened.header().entries;
    UnpackPlan plan(entries);
    if (!PlanUnpack(entries, core::HasProductBlock(opened.image()), archive, folder, patterns,
                    options, plan) ||
        !RemoveBlockers(folder, plan))
        return kExitFailure;
    const int code = WriteEntries(opened, archive, folder, options, plan);
    if (code != kExitOk && code != kExitDamaged)
        return code;
    if (const std::size_t skipped = plan.badNames + plan.clashes + plan.duplicates; skipped > 0) {
        ReportError(
            archive,
            std::to_string(skipped) + " of " + Counted(entries.size(), "entry", "entries") +
                " skipped (" +
                Counted(plan.badNames, "name that cannot be a file", "names that cannot be files") +
                ", " + Counted(plan.clashes, "letter-case clash", "letter-case clashes") + ", " +
                Counted(plan.duplicates, "duplicate name", "duplicate names") + ")");
        return kExitDamaged;
    }
    return code;
}

}  // namespace pbo
