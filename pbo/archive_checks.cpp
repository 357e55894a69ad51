/*
 * Judges an archive from its header's data sizes and from what follows its last block, and builds
 * the texts naming a repeated name or bytes left over, so every command words them alike.
 */
#include "archive_checks.h"

#include "entry_data.h"
#include "report.h"

namespace pbo {

std::vector<std::string> DataSizeProblems(const core::Header& header, std::size_t imageSize) {
    std::vector<std::string> problems;
    // 64-bit, starting where the first block does; each claimed size moves it to where the next
    // block would begin.
    std::uint64_t offset = header.dataStart;
    for (const auto& e : header.entries) {
        const auto claimed = core::ClaimedBlockSize(e);
        if (!claimed) {
            problems.push_back(EscapedName(e.name) + ": damaged: negative data size " +
                               std::to_string(e.dataSize));
            return problems;  // no later block can be placed
        }
        offset += *claimed;
        // Example: a 1000-byte image with data at 100 and sizes 300 and 700 reaches 1100 at the
        // second entry, which is the one named.
        if (offset > imageSize) {
            problems.push_back(EscapedName(e.name) + ": damaged: data size " +
                               std::to_string(e.dataSize) + " reaches past the end of the file (" +
                               std::to_string(imageSize) + " bytes)");
            return problems;  // every later offset is past the end as well
        }
    }
    // The loop left offset at most imageSize, so this subtraction cannot wrap.
    if (imageSize - offset > kToleratedTail)
        problems.push_back(LeftoverText(imageSize - static_cast<std::size_t>(offset)));
    return problems;
}

std::string SameNameText(const core::EntryRecord& later, std::size_t earlierIndex) {
    // earlierIndex counts from 0; the text counts entries from 1.
    std::string text = "has the same name as entry " + std::to_string(earlierIndex + 1);
    if (later.nameCut)
        text += " once both names are cut to the " + std::to_string(core::kMaxNameLength) +
                " bytes an archive's readers keep";
    return text + "; only one of them can be unpacked";
}

std::string LeftoverText(std::size_t leftover) {
    // No bytes left over give an empty text, which callers can test for.
    if (leftover == 0)
        return {};
    // 1 gives "1 byte", 5 gives "5 bytes"; up to the tolerated tail this stays a remark, more is
    // prefixed "damaged:".
    std::string text = std::to_string(leftover) + (leftover == 1 ? " byte" : " bytes") +
                       " after the last entry's data belong to no entry";
    if (leftover > kToleratedTail)
        text = "damaged: " + text + " (more than a tail of " + std::to_string(kToleratedTail) +
               " bytes: the header is damaged or the file is not an archive)";
    return text;
}

}  // namespace pbo
