#include <algorithm>
#include <cstdio>
#include <set>

#include "archive/archive_checks.h"
#include "archive/entry_selection.h"
#include "archive/opened_archive.h"
#include "archive/read_ahead.h"
#include "commands/commands.h"
#include "core/byte_buffer.h"
#include "core/entry_data.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

int CatEntry(const std::string& archiveText, const std::string& wanted, const Options&) {
    const auto archive = PathFromUtf8(archiveText);
    OpenedArchive opened;
    if (const int code = opened.open(archive, ShortHeader::Refuse); code != kExitOk)
        return code;
    core::ArchiveReader& reader = opened.reader();
    const auto& entries = reader.header().entries;
    // Of several entries of one name (a damaged archive) the last, as an unpack
    // would leave it.
    const EntryMatch match = MatchEntries(entries, wanted);
    if (const std::string problem = MatchProblem(entries, wanted, match, /*one=*/true);
        !problem.empty()) {
        ReportError(archive, problem);
        return kExitFailure;
    }
    const std::size_t index = match.entries.back();
    // Only the entry asked for is read: the blocks before it are stepped over by
    // their data sizes where those place it for certain (read_ahead.h).
    ReadOptions reading;
    reading.contents = Contents::Needed;
    reading.wanted.assign(entries.size(), false);
    reading.wanted[index] = true;
    ProgressBar noBar(0, ProgressMode::Off);
    core::ByteBuffer contents;
    core::EntryResult result;
    bool found = false;
    bool told = false;
    std::string sizeProblem;  // its block is whole, its data size field wrong
    auto take = [&](std::size_t i, ReadBlock& block) {
        if (i == index) {
            found = true;
            result = block.result;
            sizeProblem = BlockSizeProblem(entries[i], block.end - block.start);
            contents = std::move(block.contents);
            return false;
        }
        if (block.result.status == core::EntryStatus::Damaged) {
            ReportError(archive, EscapedName(entries[index].name) +
                                     " cannot be located: the entry " +
                                     EscapedName(entries[i].name) + " before it is " +
                                     DescribeEntryDamage(block.result));
            told = true;
            return false;
        }
        return true;
    };
    ReadBlocksInOrder(opened.image(), entries, reader.position(), 1, reading, noBar, take);
    if (!found) {
        if (!told)
            ReportError(archive, EscapedName(entries[index].name) + " cannot be located");
        return kExitDamaged;
    }
    if (result.status != core::EntryStatus::Ok) {
        ReportError(archive, EscapedName(entries[index].name) + ": " + DescribeEntryDamage(result));
        return kExitDamaged;
    }
    if (!sizeProblem.empty()) {
        ReportError(archive, EscapedName(entries[index].name) + ": " + sizeProblem +
                                 "; not written (pbo unpack --keep-damaged keeps it)");
        return kExitDamaged;
    }
    if (!WriteStdout(contents))
        return kExitFailure;
    return kExitOk;  // main checks that stdout took it all
}

}  // namespace pbo
