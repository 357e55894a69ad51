/*
 * Opens an archive for editing by reading every block in entry order through ReadBlocksInOrder,
 * and keeps each sound block's start and size in blocks_ so that block() can hand back the bytes
 * to copy. Damage, too long a tail or, under SameNames::Refuse, a repeated name makes open report
 * each problem found and return kExitDamaged. blocks_ holds one range per entry only after open
 * returned kExitOk.
 */
#include "archive/verified_archive.h"

#include <algorithm>
#include <string>

#include "archive/archive_checks.h"
#include "archive/read_ahead.h"
#include "core/entry_data.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

int VerifiedArchive::open(const std::filesystem::path& path, unsigned jobs,
                          ProgressMode progressMode, SameNames sameNames) {
    // Cleared first so that ranges from an archive opened before never mix with this one's.
    blocks_.clear();
    if (const int code = opened_.open(path, ShortHeader::Refuse); code != kExitOk)
        return code;
    const auto& entries = header().entries;
    const auto image = opened_.image();
    // Damage is found as verify finds it, by reading the blocks, so that both name
    // the entry whose data size is wrong rather than a later one that it moves.
    std::vector<std::string> problems;
    // Repeated names are always collected, before any block is read, so that they can still be
    // named when they alone do not stop the edit.
    EntryNames names;
    std::vector<std::string> sameNameProblems;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const std::size_t first = names.addFirst(entries[i].name, i); first != i)
            sameNameProblems.push_back(DuplicateNameText(entries, i, first));
    if (sameNames == SameNames::Refuse)
        problems.insert(problems.end(), sameNameProblems.begin(), sameNameProblems.end());
    // Under Refuse a repeated name is already a problem, so no block is read at all.
    if (problems.empty()) {
        ProgressBar progress(core::ExpandedTotal(header()), progressMode);
        // Returning false stops the run at the first entry that is damaged or whose data size does
        // not match the bytes its block took, so later entries, which that one moves, are not
        // blamed.
        auto take = [&](std::size_t i, const ReadBlock& block) {
            const core::EntryRecord& entry = entries[i];
            if (block.result.status != core::EntryStatus::Ok) {
                problems.push_back(EscapedName(entry.name) + ": " +
                                   DescribeEntryDamage(block.result));
                return false;
            }
            const std::size_t size = block.end - block.start;
            if (const std::string problem = BlockSizeProblem(entry, size); !problem.empty()) {
                problems.push_back(EscapedName(entry.name) + ": " + problem);
                return false;
            }
            blocks_.push_back({block.start, size});
            return true;
        };
        // Default options want every entry and no contents, so each block is expanded and checked
        // but none is held; blocks start where the reader stands after the header.
        const BlocksRead read = ReadBlocksInOrder(image, entries, opened_.reader().position(), jobs,
                                                  ReadOptions{}, progress, take);
        progress.finish();
        // The rest of the image is measured only when every block was sound; read.end is just
        // after the last block read.
        if (problems.empty() && image.size() - read.end > kToleratedTail)
            problems.push_back(LeftoverText(image.size() - read.end));
    }
    // A run that stopped early leaves fewer ranges than entries, so it cannot pass as sound even
    // without a problem text.
    if (problems.empty() && blocks_.size() == entries.size())
        return kExitOk;
    if (sameNames == SameNames::Allow)  // named too, though not what stops the edit
        problems.insert(problems.end(), sameNameProblems.begin(), sameNameProblems.end());
    for (const auto& problem : problems)
        ReportError(path, problem);
    ReportError(path,
                "damaged, so it is not edited (pbo verify tells all; unpack what can be read "
                "and pack it again)");
    return kExitDamaged;
}

std::span<const std::uint8_t> VerifiedArchive::productBlock() const {
    const auto image = opened_.image();
    if (!core::HasProductBlock(image))
        return {};
    // min keeps the span inside an image shorter than kProductBlockSize.
    return image.first(std::min(image.size(), core::kProductBlockSize));
}

}  // namespace pbo
