/*
 * Reports the layout of each archive named: its file size, any product block, how many entries are
 * compressed or stored, where the header and data area start and how large they are, and what the
 * sizes add up to. InfoArchives runs InfoOne for each archive. In JSON mode all the archives share
 * one writer, and each archive becomes one object in a single array; otherwise each prints a text
 * summary. InfoOne opens the archive even when its header is short, gathers the header problems
 * and prints the summary. It then reports every problem and returns kExitDamaged when any was
 * found. The overall result is the largest exit code across the archives.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "archive/product_block.h"
#include "commands/commands.h"
#include "core/archive_format.h"
#include "core/entry_data.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/json_writer.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// Shows the block twice: as text, with each byte outside printable ASCII (0x20 to 0x7E) turned
// into '.', and as hex, with only the first row labelled.
void PrintProductBlock(std::span<const std::uint8_t> block) {
    std::string text;
    for (const auto byte : block)
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    std::cout << "product block:  " << block.size() << " bytes";
    if (block.size() < core::kProductBlockSize)
        std::cout << " of " << core::kProductBlockSize << " (the file ends inside it)";
    std::cout << "\n  text: " << text << '\n';
    // Rows hold 16 bytes and each row's end is clamped to the block's size, so a 20-byte block
    // gives two rows: bytes 0 to 15, then bytes 16 to 19.
    for (std::size_t row = 0; row < block.size(); row += 16) {
        std::cout << "  " << (row == 0 ? "hex:  " : "      ");
        for (std::size_t i = row; i < std::min(row + 16, block.size()); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", block[i]);
            // The space goes only between bytes, so no row ends with one.
            std::cout << hex << (i + 1 < std::min(row + 16, block.size()) ? " " : "");
        }
        std::cout << '\n';
    }
}

// The end record's fields, which a writer leaves 0: what else stands there is
// shown as it stands.
void WriteEndRecordJson(JsonWriter& json, const core::EntryRecord& end) {
    json.beginObject()
        .key("methodField")
        .hex32(end.method)
        .key("contentSize")
        .number(end.contentSize)
        .key("reserved")
        .number(end.reserved)
        .key("timeStamp")
        .number(end.timeStamp)
        .key("dataSize")
        .number(end.dataSize)
        .endObject();
}

int InfoOne(JsonWriter* json, const std::string& archive, unsigned jobs) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    if (const int code = opened.open(path, ShortHeader::Accept); code != kExitOk)
        return code;
    const std::span<const std::uint8_t> image = opened.image();
    const bool hasBlock = core::HasProductBlock(image);
    // The mark can stand in a file too short for the whole block: only what is
    // there is shown, and the header that should follow it is missing.
    const auto block = hasBlock ? image.first(std::min(image.size(), core::kProductBlockSize))
                                : std::span<const std::uint8_t>();
    const core::Header& header = opened.header();
    // A truncated header has no data start or end record to check, so its only problem is the
    // description of the truncation, and the size checks are skipped.
    const bool truncated = opened.headerStatus() == core::HeaderStatus::Truncated;
    const std::vector<std::string> problems =
        truncated ? std::vector{DescribeTruncatedHeader(header)}
                  : HeaderSizeProblems(image, header, opened.reader().position(), jobs);
    std::size_t compressed = 0;
    std::uint64_t contents = 0, data = 0;
    for (const auto& e : header.entries) {
        compressed += e.compressed() ? 1 : 0;
        contents += core::FileSizeOf(e);
        // A negative data size adds nothing, so this sum counts only the sizes that are positive.
        data += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    // The header starts right after the product block when there is one, and at offset 0
    // otherwise.
    const std::size_t headerStart = hasBlock ? core::kProductBlockSize : 0;
    const std::uint64_t count = header.entries.size();
    if (json != nullptr) {
        json->beginObject()
            .name("archive", archive)
            .key("fileSize")
            .number(static_cast<std::uint64_t>(image.size()));
        json->key("productBlock");
        if (hasBlock)
            WriteProductBlockJson(*json, block);
        else
            json->null();
        json->key("entries")
            .number(count)
            .key("compressed")
            .number(static_cast<std::uint64_t>(compressed));
        json->key("stored").number(count - compressed);
        json->key("headerOffset").number(static_cast<std::uint64_t>(headerStart));
        // When the header is truncated, the fields that depend on where it ends are written as
        // null rather than derived.
        if (truncated) {
            json->key("headerSize").null().key("dataOffset").null().key("endRecord").null();
        } else {
            // The header spans from headerStart to the data start: with no product block and a
            // data start of 1200, the header is 1200 bytes and the data area is the file size
            // minus 1200.
            json->key("headerSize")
                .number(static_cast<std::uint64_t>(header.dataStart - headerStart))
                .key("dataOffset")
                .number(static_cast<std::uint64_t>(header.dataStart))
                .key("dataAreaSize")
                .number(static_cast<std::uint64_t>(image.size() - header.dataStart))
                .key("endRecord");
            WriteEndRecordJson(*json, header.endRecord);
        }
        json->key("dataSizes").number(data).key("contentsSize").number(contents);
        json->key("problems").beginArray();
        for (const auto& problem : problems)
            json->string(problem);
        json->endArray().endObject();
    } else {
        std::cout << "archive:        " << archive << " (" << image.size() << " bytes)\n";
        if (hasBlock)
            PrintProductBlock(block);
        else
            std::cout << "product block:  none\n";
        // With a truncated header the text output stops after the product block line; the problems
        // reported below say why.
        if (!truncated)
            std::cout << "entries:        " << count << " (" << compressed << " compressed, "
                      << count - compressed << " stored)\n"
                      << "header:         " << header.dataStart - headerStart
                      << " bytes, from offset " << headerStart << '\n'
                      << "data area:      " << image.size() - header.dataStart
                      << " bytes, from offset " << header.dataStart << " (data sizes add up to "
                      << data << ")\n"
                      << "contents:       " << contents << " bytes\n";
    }
    // Problems go through ReportError in both formats, after the summary has been written.
    for (const auto& problem : problems)
        ReportError(path, problem);
    return problems.empty() ? kExitOk : kExitDamaged;
}

}  // namespace

int InfoArchives(const std::vector<std::string>& archives, const Options& options) {
    const bool asJson = options.listFormat == ListFormat::Json;
    JsonWriter json(std::cout);
    if (asJson)
        json.beginArray(/*onLines=*/true);
    int worst = kExitOk;
    bool anyShown = false;
    for (const auto& archive : archives) {
        // A blank line separates text summaries only once one has been shown, so an archive that
        // fails to open leaves no gap before the first summary.
        if (anyShown && !asJson)
            std::cout << '\n';
        const int code = InfoOne(asJson ? &json : nullptr, archive, options.jobs);
        // Only kExitOk and kExitDamaged mean InfoOne printed a summary; any other code comes from
        // a failed open, which prints nothing here.
        anyShown = anyShown || code == kExitOk || code == kExitDamaged;
        // The largest code wins, so one damaged or unopenable archive decides the exit code
        // however many others are sound.
        worst = std::max(worst, code);
    }
    if (asJson) {
        json.endArray();
        std::cout << '\n';
    }
    return worst;
}

}  // namespace pbo
