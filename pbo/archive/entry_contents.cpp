/*
 * Reads a whole archive and fingerprints every entry in archive order, for callers that compare
 * archives by content. ReadArchiveContents opens the file with short headers refused, copies the
 * product block and the header's records, then streams each entry's stored data through one shared
 * decoder into its fingerprint and, if asked, its bytes. The first entry whose data is damaged or
 * whose block size disagrees with its record is reported, sets `code` to kExitDamaged and discards
 * everything read. ReadEntryContents keeps only the entries.
 */
#include "archive/entry_contents.h"

#include <algorithm>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "core/chunked_token_decoder.h"
#include "core/entry_stream.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

std::optional<ArchiveContents> ReadArchiveContents(const std::filesystem::path& path,
                                                   bool keepBytes, int& code) {
    OpenedArchive opened;
    code = opened.open(path, ShortHeader::Refuse);
    if (code != kExitOk)
        return std::nullopt;
    ArchiveContents contents;
    const auto image = opened.image();
    if (core::HasProductBlock(image)) {
        // The min keeps the copy inside a file shorter than a full product block.
        const auto block = image.first(std::min(image.size(), core::kProductBlockSize));
        contents.productBlock.assign(block.begin(), block.end());
    }
    contents.records = opened.header().entries;
    const auto& records = contents.records;
    // Entry data begins where the header reader stopped, and entries follow one another in record
    // order.
    core::SpanSource in(image.subspan(opened.reader().position()));
    core::ChunkedTokenDecoder decoder;
    std::vector<EntryContent>& entries = contents.entries;
    entries.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EntryContent entry{records[i].name, {}, {}};
        // The bytes an entry takes up in the file are `before` less what remains after it: 1000
        // before and 600 after means a block of 400 bytes.
        const std::uint64_t before = in.remaining();
        const auto result = core::StreamEntryData(
            in, records[i], decoder, [&](std::span<const std::uint8_t> bytes) {
                entry.fingerprint.add(bytes);
                if (keepBytes)
                    entry.bytes.insert(entry.bytes.end(), bytes.begin(), bytes.end());
                // Returning true lets the stream go on to the entry's end.
                return true;
            });
        std::string problem;
        if (result->status != core::EntryStatus::Ok)
            problem = BlockDamageText(records, i, *result);
        else
            problem =
                BlockSizeProblem(records[i], static_cast<std::size_t>(before - in.remaining()));
        if (!problem.empty()) {
            ReportError(path, EscapedName(records[i].name) + ": " + problem);
            code = kExitDamaged;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return contents;
}

std::optional<std::vector<EntryContent>> ReadEntryContents(const std::filesystem::path& path,
                                                           bool keepBytes, int& code) {
    auto contents = ReadArchiveContents(path, keepBytes, code);
    if (!contents)
        return std::nullopt;
    // The records and product block are dropped here.
    return std::move(contents->entries);
}

}  // namespace pbo
