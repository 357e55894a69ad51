/*
 * Judges whether bytes read as an archive are one at all, and words the size and name problems
 * found in an archive's header and data blocks. DataSizeProblems places blocks by their claimed
 * sizes alone. When those sums disagree with the file, HeaderSizeProblems reads the blocks to find
 * which entry's size field is wrong. EntryNames maps entry names, folded to one case or not, to
 * entry indices for duplicate and file-in-the-way checks. The remaining functions build the
 * one-line texts these findings are reported in, with entries numbered from 1.
 */
#include "archive/archive_checks.h"

#include <algorithm>
#include <string_view>

#include "archive/read_ahead.h"
#include "core/entry_data.h"
#include "disk/native_names.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// Files taken for archives by mistake, known by a first mark that holds a byte no
// entry name can (a control byte), so that no archive's first name can match it.
struct ForeignMark {
    // Compared byte by byte from the image's first byte.
    std::string_view bytes;
    // Returned unchanged as the reason.
    const char* kind;
};
constexpr ForeignMark kForeignMarks[] = {
    {std::string_view("PK\x03\x04", 4), "a ZIP file"},
    {std::string_view("PK\x05\x06", 4), "an empty ZIP file"},
    {std::string_view("\x89PNG\r\n\x1a\n", 8), "a PNG image"},
    {std::string_view("\x1f\x8b", 2), "a gzip file"},
    {std::string_view("7z\xbc\xaf\x27\x1c", 6), "a 7-Zip file"},
    {std::string_view("Rar!\x1a\x07", 6), "a RAR file"},
};

// False when the image is shorter than the mark, so a short file never matches.
bool StartsWith(std::span<const std::uint8_t> image, std::string_view mark) {
    return image.size() >= mark.size() &&
           std::equal(mark.begin(), mark.end(), image.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// A record as the packers write it: a name without control bytes and a method
// that is stored (0) or compressed. Readers take any other method as stored, but
// the first record of another kind of file almost never holds one of these two.
bool LooksWritten(const core::EntryRecord& record) {
    const bool controlByte = std::any_of(record.name.begin(), record.name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !controlByte &&
           (record.method == core::kStoredMethod || record.method == core::kCompressedMethod);
}

// "the entry after it", "the 3 entries after it".
std::string TheOnesAfter(std::size_t count) {
    return count == 1 ? "the entry after it" : "the " + std::to_string(count) + " entries after it";
}

}  // namespace

std::string NotAnArchiveReason(std::span<const std::uint8_t> image, const core::Header& header,
                               core::HeaderStatus status) {
    // An empty return means the bytes may be an archive; any other text says why not.
    if (image.empty())
        return "an empty file";
    // The product block's mark says archive, however little follows it.
    if (core::HasProductBlock(image))
        return {};
    // Marks are tried in table order, and the first match gives the reason.
    for (const ForeignMark& mark : kForeignMarks)
        if (StartsWith(image, mark.bytes))
            return mark.kind;
    // 21 zero bytes are the archive of an empty folder; more, and nothing else,
    // is no archive.
    if (image.size() > core::kEndRecordSize &&
        std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0; }))
        return "nothing but zero bytes";
    // With no entries, only a first record cut short by the end of the file is refused.
    if (header.entries.empty()) {
        if (status == core::HeaderStatus::Truncated)
            return "no entry list: the file ends inside the first record";
        return {};  // an empty list: bytes after it are told as damage
    }
    // A header that parsed fully, with blocks fitting the file and at most kToleratedTail bytes
    // left, is accepted however its first record looks. The file is refused only when that fails
    // and the first record also looks unlike a packer's.
    const bool readsWhole =
        status == core::HeaderStatus::Ok && DataSizeProblems(header, image.size()).empty();
    if (!readsWhole && !LooksWritten(header.entries.front()))
        return "its first bytes are no entry record, and no header can be read from it";
    return {};
}

std::vector<std::string> DataSizeProblems(const core::Header& header, std::size_t imageSize) {
    std::vector<std::string> problems;
    // Blocks lie back to back from dataStart. dataStart 100 with sizes 50 and 30 in a 200-byte
    // file ends at 180, leaving 20 bytes.
    std::uint64_t offset = header.dataStart;
    for (const auto& e : header.entries) {
        const auto claimed = core::ClaimedBlockSize(e);
        if (!claimed) {
            problems.push_back(EscapedName(e.name) + ": damaged: negative data size " +
                               std::to_string(e.dataSize));
            return problems;  // no later block can be placed
        }
        offset += *claimed;
        if (offset > imageSize) {
            problems.push_back(EscapedName(e.name) + ": damaged: data size " +
                               std::to_string(e.dataSize) + " reaches past the end of the file (" +
                               std::to_string(imageSize) + " bytes)");
            return problems;  // every later offset is past the end as well
        }
    }
    // offset is at most imageSize here, so the subtraction cannot wrap. A tail up to
    // kToleratedTail adds no problem.
    if (imageSize - offset > kToleratedTail)
        problems.push_back(LeftoverText(imageSize - static_cast<std::size_t>(offset)));
    return problems;
}

std::vector<std::string> HeaderSizeProblems(std::span<const std::uint8_t> image,
                                            const core::Header& header, std::size_t firstBlock,
                                            unsigned jobs) {
    std::vector<std::string> problems = DataSizeProblems(header, image.size());
    // Counts a negative size as 0. The blocks are read whenever the sums show a problem or leave
    // any tail at all, even a tolerated one.
    std::uint64_t end = header.dataStart;
    for (const auto& e : header.entries)
        end += core::ClaimedBlockSize(e).value_or(0);
    if (problems.empty() && end == image.size())
        return problems;
    std::vector<std::string> misplaced;
    // The bar is created off, so this reading shows no progress.
    ProgressBar noBar(0, ProgressMode::Off);
    ReadBlocksInOrder(
        image, header.entries, firstBlock, jobs, ReadOptions{}, noBar,
        [&](std::size_t i, const ReadBlock& block) {
            const core::EntryRecord& entry = header.entries[i];
            if (block.result.status != core::EntryStatus::Ok)
                return false;  // damage of another kind: the sums tell it
            // Only blocks marked expanded are judged: for a compressed entry, a block length that
            // differs from dataSize means its size field is wrong.
            if (const std::string problem = BlockSizeProblem(entry, block.end - block.start);
                block.expanded && !problem.empty())
                misplaced.push_back(EscapedName(entry.name) + ": " + problem);
            return true;
        });
    // The cause first, then what the sums say.
    misplaced.insert(misplaced.end(), problems.begin(), problems.end());
    return misplaced;
}

std::string EntryNames::key(std::string_view name) const {
    return ignoreCase_ ? CaseFoldedName(name) : std::string(name);
}

// emplace keeps an existing entry, so this returns the new index when the name is new and the
// earlier one when it repeats.
std::size_t EntryNames::addFirst(std::string_view name, std::size_t index) {
    return index_.emplace(key(name), index).first->second;
}

// Unlike addFirst, overwrites any index held for the name.
void EntryNames::set(std::string_view name, std::size_t index) {
    index_[key(name)] = index;
}

std::optional<std::size_t> EntryNames::fileInTheWay(std::string_view name) const {
    // Looks up each folder prefix, shortest first: for a\b\c.txt it tries a, then a\b, and returns
    // the index of the first entry found. The full name itself is never looked up.
    for (std::size_t cut = name.find('\\'); cut != std::string_view::npos;
         cut = name.find('\\', cut + 1)) {
        if (const auto file = index_.find(key(name.substr(0, cut))); file != index_.end())
            return file->second;
    }
    return std::nullopt;
}

std::string DuplicateNameText(const std::vector<core::EntryRecord>& entries, std::size_t later,
                              std::size_t earlier) {
    // Both indices are 0-based and shown 1-based.
    return EscapedName(entries[later].name) + ": entry " + std::to_string(later + 1) + " " +
           SameNameText(entries[later], earlier);
}

std::string BlockSizeProblem(const core::EntryRecord& entry, std::size_t blockSize) {
    // Stored entries, and compressed ones whose block matches the size field, give no text.
    if (!entry.compressed() || static_cast<std::int64_t>(blockSize) == entry.dataSize)
        return {};
    return "damaged: data size field says " + std::to_string(entry.dataSize) +
           ", its data block is " + std::to_string(blockSize) + " bytes";
}

std::string SameNameText(const core::EntryRecord& later, std::size_t earlierIndex) {
    std::string text = "has the same name as entry " + std::to_string(earlierIndex + 1);
    // Explains why two names that differ in full still collide.
    if (later.nameCut)
        text += " once both names are cut to the " + std::to_string(core::kMaxNameLength) +
                " bytes an archive's readers keep";
    return text + "; only one of them can be unpacked";
}

bool EndsInsideBlock(const core::EntryResult& result) {
    // True when the data stops before the block is complete: either too few bytes for the claimed
    // size, or a decode that ran out of input.
    return result.status == core::EntryStatus::ShortData ||
           (result.status == core::EntryStatus::Damaged &&
            result.decode == core::DecodeStatus::Truncated);
}

std::string BlockDamageText(const std::vector<core::EntryRecord>& entries, std::size_t index,
                            const core::EntryResult& result) {
    std::string text = DescribeEntryDamage(result);
    if (EndsInsideBlock(result)) {
        // An entry without data reads whole even beyond the end of the file.
        const auto cut =
            std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(index) + 1, entries.end(),
                          [](const core::EntryRecord& e) {
                              const core::BlockKind kind = core::BlockKindOf(e);
                              return kind == core::BlockKind::Tokens ||
                                     (kind == core::BlockKind::Stored && e.dataSize != 0);
                          });
        if (cut > 0)
            text += ", and before " + TheOnesAfter(static_cast<std::size_t>(cut));
    } else if (result.status == core::EntryStatus::Damaged && index + 1 < entries.size()) {
        // Other damage leaves the next block's start unknown, so every later entry is counted:
        // index 2 of 6 entries gives "the 3 entries after it".
        text += "; " + TheOnesAfter(entries.size() - index - 1) + " cannot be located";
    }
    return text;
}

std::string LeftoverText(std::size_t leftover) {
    // A leftover of 0 gives no text. One above kToleratedTail is worded as damage; a smaller one
    // is a plain note.
    if (leftover == 0)
        return {};
    std::string text = std::to_string(leftover) + (leftover == 1 ? " byte" : " bytes") +
                       " after the last entry's data belong to no entry";
    if (leftover > kToleratedTail)
        text = "damaged: " + text + " (more than a tail of " + std::to_string(kToleratedTail) +
               " bytes: the header is damaged, or the file is of another kind)";
    return text;
}

bool ReportLeftover(const std::filesystem::path& archive, std::size_t leftover) {
    // Returns true only when the leftover counts as damage and an error was reported. A smaller
    // nonzero leftover is a warning and returns false, as does none.
    if (leftover > kToleratedTail) {
        ReportError(archive, LeftoverText(leftover));
        return true;
    }
    if (leftover > 0)
        ReportWarning(archive, LeftoverText(leftover));
    return false;
}

}  // namespace pbo
