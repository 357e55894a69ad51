#include <algorithm>
#include <iostream>
#include <span>
#include <vector>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "archive/read_ahead.h"
#include "commands/commands.h"
#include "core/entry_data.h"
#include "core/entry_name.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace {

int VerifyOne(const std::string& archive, const Options& options, bool several) {
    const auto path = PathFromUtf8(archive);
    const std::string prefix = several ? archive + ": " : "";
    OpenedArchive opened;
    if (const int code = opened.open(path, ShortHeader::Refuse); code != kExitOk) {
        if (opened.headerRead())
            std::cout << prefix << Counted(opened.header().entries.size(), "entry", "entries")
                      << ", 0 bytes, header damaged\n";
        return code;
    }
    const std::span<const std::uint8_t> image = opened.image();
    const auto& entries = opened.header().entries;

    std::size_t duplicates = 0;
    EntryNames names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (const std::size_t first = names.addFirst(entries[i].name, i); first != i) {
            ++duplicates;
            ReportError(path, DuplicateNameText(entries, i, first));
        }
    }

    // A file where other entries need a folder of its name: one of them cannot be
    // unpacked, as with entries of one name.
    std::size_t fileFolderClashes = 0;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::string& name = entries[j].name;
        if (const auto file = names.fileInTheWay(name)) {
            ++fileFolderClashes;
            ReportError(path, EscapedName(name) + ": entry " + std::to_string(j + 1) +
                                  " needs a folder where entry " + std::to_string(*file + 1) +
                                  " is a file of that name; only one of them can be unpacked");
        }
    }

    ProgressBar progress(core::ExpandedTotal(opened.header()), options.progress);
    std::uint64_t bytes = 0;
    std::size_t damaged = 0, badNames = 0;
    // The file ended inside a block, or a block could not be read through: said
    // once, with the entries after it, which are not named again.
    bool restTold = false;
    auto check = [&](std::size_t i, const ReadBlock& block) {
        const core::EntryRecord& entry = entries[i];
        const std::string name = EscapedName(entry.name);
        const std::string nameProblem = core::EntryNameProblem(entry.name);
        if (!nameProblem.empty()) {
            ++badNames;
            ReportError(path, name + ": name cannot be a file: " + nameProblem);
        }
        bytes += block.contentBytes;
        if (block.result.status != core::EntryStatus::Ok) {
            ++damaged;
            if (!restTold)
                ReportError(path, name + ": " + BlockDamageText(entries, i, block.result));
            restTold = restTold || EndsInsideBlock(block.result) ||
                       block.result.status == core::EntryStatus::Damaged;
            return true;
        }
        if (const std::string problem = BlockSizeProblem(entry, block.end - block.start);
            !problem.empty()) {
            ++damaged;
            ReportError(path, name + ": " + problem);
        }
        return true;
    };
    const BlocksRead read = ReadBlocksInOrder(image, entries, opened.reader().position(),
                                              options.jobs, ReadOptions{}, progress, check);

    // A damaged block hides where every later block starts: those entries count as
    // damaged too, told with it and not named.
    const std::size_t unread = entries.size() - read.located;
    if (unread > 0) {
        damaged += unread;
    } else if (restTold) {
        // What follows a block that is cut or unreadable belongs to no known place.
    } else if (ReportLeftover(path, image.size() - read.end)) {
        ++damaged;
    }
    progress.finish();
    std::cout << prefix << Counted(entries.size(), "entry", "entries") << ", "
              << Counted(bytes, "byte", "bytes") << ", " << damaged << " damaged";
    if (badNames > 0)
        std::cout << ", "
                  << Counted(badNames, "name that cannot be a file", "names that cannot be files");
    if (duplicates > 0)
        std::cout << ", " << Counted(duplicates, "duplicate name", "duplicate names");
    if (fileFolderClashes > 0)
        std::cout << ", "
                  << Counted(fileFolderClashes, "entry under a file's name",
                             "entries under a file's name");
    std::cout << '\n';
    return damaged == 0 && badNames == 0 && duplicates == 0 && fileFolderClashes == 0
               ? kExitOk
               : kExitDamaged;
}

}  // namespace

int VerifyArchives(const std::vector<std::string>& archives, const Options& options) {
    int worst = kExitOk;
    for (const auto& archive : archives)
        worst = std::max(worst, VerifyOne(archive, options, archives.size() > 1));
    return worst;
}

}  // namespace pbo
