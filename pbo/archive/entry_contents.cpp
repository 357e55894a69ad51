#include "archive/entry_contents.h"

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "core/chunked_token_decoder.h"
#include "core/entry_stream.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

std::optional<std::vector<EntryContent>> ReadEntryContents(const std::filesystem::path& path,
                                                           bool keepBytes, int& code) {
    OpenedArchive opened;
    code = opened.open(path, ShortHeader::Refuse);
    if (code != kExitOk)
        return std::nullopt;
    const auto& records = opened.header().entries;
    core::SpanSource in(opened.image().subspan(opened.reader().position()));
    core::ChunkedTokenDecoder decoder;
    std::vector<EntryContent> entries;
    entries.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EntryContent entry{records[i].name, {}, {}};
        const auto result = core::StreamEntryData(
            in, records[i], decoder, [&](std::span<const std::uint8_t> bytes) {
                entry.fingerprint.add(bytes);
                if (keepBytes)
                    entry.bytes.insert(entry.bytes.end(), bytes.begin(), bytes.end());
                return true;
            });
        if (result->status != core::EntryStatus::Ok) {
            ReportError(path,
                        EscapedName(records[i].name) + ": " + BlockDamageText(records, i, *result));
            code = kExitDamaged;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace pbo
