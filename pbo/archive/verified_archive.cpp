#include "archive/verified_archive.h"

#include <algorithm>
#include <map>
#include <string>

#include "archive/archive_checks.h"
#include "archive/read_ahead.h"
#include "core/entry_data.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

int VerifiedArchive::open(const std::filesystem::path& path, unsigned jobs,
                          ProgressMode progressMode) {
    blocks_.clear();
    if (const int code = opened_.open(path, ShortHeader::Refuse); code != kExitOk)
        return code;
    const auto& entries = header().entries;
    const auto image = opened_.image();
    std::vector<std::string> problems = DataSizeProblems(header(), image.size());
    std::map<std::string, std::size_t> firstOfName;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [first, isFirst] = firstOfName.emplace(entries[i].name, i);
        if (!isFirst)
            problems.push_back(EscapedName(entries[i].name) + ": entry " + std::to_string(i + 1) +
                               " " + SameNameText(entries[i], first->second));
    }
    if (problems.empty()) {
        ProgressBar progress(core::ExpandedTotal(header()), progressMode);
        auto take = [&](std::size_t i, const ReadBlock& block) {
            const core::EntryRecord& entry = entries[i];
            if (block.result.status != core::EntryStatus::Ok) {
                problems.push_back(EscapedName(entry.name) + ": " +
                                   DescribeEntryDamage(block.result));
                return false;
            }
            // As verify: a compressed block must be as long as its data size says.
            const std::size_t size = block.end - block.start;
            if (entry.compressed() && static_cast<std::int64_t>(size) != entry.dataSize) {
                problems.push_back(EscapedName(entry.name) + ": damaged: data size field says " +
                                   std::to_string(entry.dataSize) + ", its data block is " +
                                   std::to_string(size) + " bytes");
                return false;
            }
            blocks_.push_back({block.start, size});
            return true;
        };
        ReadBlocksInOrder(image, entries, opened_.reader().position(), jobs, ReadOptions{},
                          progress, take);
        progress.finish();
    }
    if (problems.empty() && blocks_.size() == entries.size())
        return kExitOk;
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
    return image.first(std::min(image.size(), core::kProductBlockSize));
}

}  // namespace pbo
