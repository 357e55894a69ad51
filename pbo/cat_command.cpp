#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "byte_buffer.h"
#include "byte_reader.h"
#include "commands.h"
#include "entry_data.h"
#include "exit_code.h"
#include "native_names.h"
#include "opened_archive.h"
#include "progress_bar.h"
#include "report.h"
#include "standard_output.h"

namespace pbo {

namespace {

// The entry `wanted` names: "/" or "\" between folder names; the exact name
// first, else the one name equal to it ignoring letter case.
bool FindEntry(const std::vector<core::EntryRecord>& entries, std::string wanted,
               std::size_t& index, std::string& problem) {
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted)
            index = i;  // the last of several, as an unpack would leave it
    if (index != entries.size())
        return true;
    const std::string key = CaseFoldedName(wanted);
    std::set<std::string> matching;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (CaseFoldedName(entries[i].name) == key) {
            index = i;
            matching.insert(entries[i].name);
        }
    }
    if (matching.size() == 1)
        return true;
    problem = matching.empty() ? "no entry " + EscapedName(wanted)
                               : "several entries match " + EscapedName(wanted) +
                                     " in all but letter case; give the exact name";
    return false;
}

// Reads entry `index` where the data sizes before it place it, without reading
// the blocks in between: false when that place is not certain. Stored blocks and
// empty entries take exactly their data size; a token block's end is found only
// by expanding it, so after one the place is taken only for a token block that
// expands cleanly and ends exactly where its own data size says.
bool ReadAtClaimedPlace(std::span<const std::uint8_t> image, const core::Header& header,
                        std::size_t index, core::ByteBuffer& contents, core::EntryResult& result) {
    std::uint64_t start = header.dataStart;
    bool certain = true;
    for (std::size_t i = 0; i < index; ++i) {
        const std::optional<std::uint64_t> size = core::ClaimedBlockSize(header.entries[i]);
        if (!size)
            return false;
        certain = certain && core::BlockKindOf(header.entries[i]) != core::BlockKind::Tokens;
        start += *size;
    }
    const core::EntryRecord& entry = header.entries[index];
    if (start > image.size() || (!certain && core::BlockKindOf(entry) != core::BlockKind::Tokens))
        return false;
    core::ByteReader in(image, static_cast<std::size_t>(start));
    result = core::ReadEntryData(in, entry, contents, EntryProgress(nullptr, 0));
    return certain || (result.status == core::EntryStatus::Ok &&
                       in.position() - start == static_cast<std::uint64_t>(entry.dataSize));
}

}  // namespace

int CatEntry(const std::string& archiveText, const std::string& wanted, const Options&) {
    const auto archive = PathFromUtf8(archiveText);
    OpenedArchive opened;
    if (const int code = opened.open(archive, ShortHeader::Refuse); code != kExitOk)
        return code;
    core::ArchiveReader& reader = opened.reader();
    const auto& entries = reader.header().entries;
    std::size_t index = entries.size();
    std::string problem;
    if (!FindEntry(entries, wanted, index, problem)) {
        ReportError(archive, problem);
        return kExitFailure;
    }
    core::ByteBuffer contents;  // one buffer for every entry, never cleared
    core::EntryResult result;
    if (!ReadAtClaimedPlace(opened.image(), reader.header(), index, contents, result)) {
        // Walked block by block: stored blocks are skipped by their size, token
        // blocks expanded to find where they end.
        while (reader.nextIndex() < index && reader.hasNext()) {
            const std::string name = EscapedName(reader.nextRecord().name);
            const core::EntryResult earlier = reader.skipNext(contents);
            if (earlier.status == core::EntryStatus::Damaged) {
                ReportError(archive, EscapedName(entries[index].name) +
                                         " cannot be located: the entry " + name +
                                         " before it is " + DescribeEntryDamage(earlier));
                return kExitDamaged;
            }
        }
        if (!reader.hasNext()) {
            ReportError(archive, EscapedName(entries[index].name) + " cannot be located");
            return kExitDamaged;
        }
        result = reader.readNext(contents, EntryProgress(nullptr, 0));
    }
    if (result.status != core::EntryStatus::Ok) {
        ReportError(archive, EscapedName(entries[index].name) + ": " + DescribeEntryDamage(result));
        return kExitDamaged;
    }
    if (!WriteStdout(contents))
        return kExitFailure;
    return kExitOk;  // main checks that stdout took it all
}

}  // namespace pbo
