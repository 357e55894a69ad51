/*
 * Lists the entries of each archive named, or only those the patterns select, as an aligned table,
 * as tab-separated lines or as JSON. ListArchives calls ListOne for each archive with one shared
 * JSON writer, whose array holds one object per archive. It also passes a flag that tells ListOne
 * whether any archive has been listed yet. ListOne opens the archive, collects the header problems
 * and selects the entries. It then prints them in the chosen format and reports each problem and
 * each pattern that matched nothing. The result is the largest exit code across the archives.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "archive/archive_checks.h"
#include "archive/entry_selection.h"
#include "archive/opened_archive.h"
#include "archive/record_json.h"
#include "commands/commands.h"
#include "core/archive_format.h"
#include "core/entry_data.h"
#include "disk/file_time.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/json_writer.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// The columns a name takes on a terminal: one per character, not per byte
// (UTF-8 continuation bytes take none).
std::size_t Columns(std::string_view text) {
    // Counts every byte that is not a continuation byte (10xxxxxx): "é" is the two bytes 0xC3
    // 0xA9, only the first of which counts, so it takes one column.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The entries listed: all, or those the patterns select.
using Listed = std::vector<const core::EntryRecord*>;

// Names are escaped and measured before any row is printed, so the name column is as wide as the
// widest name, and never narrower than the 4 columns of "NAME".
void PrintTable(const Listed& listed) {
    std::size_t nameWidth = 4;
    std::uint64_t size = 0, packed = 0;
    std::vector<std::string> names;
    for (const core::EntryRecord* entry : listed) {
        const auto& e = *entry;
        names.push_back(EscapedName(e.name));
        nameWidth = std::max(nameWidth, Columns(names.back()));
        size += core::FileSizeOf(e);
        // PACKED shows each data size as it stands, negative ones included, but this total adds
        // only the positive ones.
        packed += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    char line[128];
    // The heading is nameWidth spaces with the first 4 overwritten, so a width of 7 gives "NAME"
    // followed by 3 spaces.
    std::cout << std::string(nameWidth, ' ').replace(0, 4, "NAME");
    std::snprintf(line, sizeof line, "  %-10s  %12s  %12s  %s\n", "METHOD", "SIZE", "PACKED",
                  "TIME (UTC)");
    std::cout << line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& e = *listed[i];
        // Padding goes by columns, not bytes, so names holding multibyte characters still line up.
        std::cout << names[i] << std::string(nameWidth - Columns(names[i]), ' ');
        std::snprintf(line, sizeof line, "  %-10s  %12llu  %12lld  %s\n", MethodWord(e),
                      static_cast<unsigned long long>(core::FileSizeOf(e)),
                      static_cast<long long>(e.dataSize), FormatStampUtc(e.timeStamp).c_str());
        std::cout << line;
    }
    const std::string count =
        std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries");
    // The count line is padded to the name column's width; when "N entries" is wider than that
    // column, no padding is added and the totals move right.
    std::cout << count << std::string(nameWidth > count.size() ? nameWidth - count.size() : 0, ' ');
    std::snprintf(line, sizeof line, "  %-10s  %12llu  %12llu\n", "",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed));
    std::cout << line;
}

// Writes one line per entry with tab-separated fields and no heading or totals, so each line
// splits the same way.
void PrintPorcelain(const Listed& listed) {
    for (const core::EntryRecord* entry : listed)
        std::cout << EscapedName(entry->name) << '\t' << MethodWord(*entry) << '\t'
                  << core::FileSizeOf(*entry) << '\t' << entry->dataSize << '\t'
                  << FormatStampUtc(entry->timeStamp) << '\n';
}

// Every field as it stands beside what it means: the method's word and its
// 32-bit value, the sizes, the time stamp and its UTC time, and where the data
// sizes place the block (null once a size before it is negative).
void PrintJson(JsonWriter& json, const std::string& archive, const core::Header& header,
               const std::vector<bool>& selected, bool productBlock,
               const std::vector<std::string>& problems) {
    json.beginObject().name("archive", archive).key("productBlock").boolean(productBlock);
    json.key("entries").beginArray(/*onLines=*/true);
    std::uint64_t size = 0, packed = 0, count = 0;
    // The running offset starts at the data start, where the first entry's block lies.
    std::optional<std::uint64_t> offset = header.dataStart;
    for (std::size_t i = 0; i < header.entries.size(); ++i) {
        const auto& e = header.entries[i];
        const auto claimed = core::ClaimedBlockSize(e);
        const std::optional<std::uint64_t> blockOffset = offset;
        // The offset advances over every entry, selected or not, so a filtered listing still
        // places each block where the full sequence puts it. With a data start of 1000 and claimed
        // sizes 10 and 20, the blocks sit at 1000, 1010 and 1030. Once a claimed size is missing,
        // every later offset is null.
        offset = offset && claimed ? std::optional(*offset + *claimed) : std::nullopt;
        if (!selected[i])
            continue;
        json.beginObject().name("name", e.name);
        WriteRecordFields(json, e);
        json.key("offset");
        if (blockOffset)
            json.number(*blockOffset);
        else
            json.null();
        WriteStampTime(json, e.timeStamp);
        json.endObject();
        // The totals count only the selected entries.
        ++count;
        size += core::FileSizeOf(e);
        packed += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    json.endArray();
    json.key("totals")
        .beginObject()
        .key("entries")
        .number(count)
        .key("size")
        .number(size)
        .key("dataSize")
        .number(packed)
        .endObject();
    json.key("problems").beginArray();
    for (const auto& problem : problems)
        json.string(problem);
    json.endArray().endObject();
}

// `anyListed`: whether an archive was listed before this one, and is after it.
int ListOne(JsonWriter& json, const std::string& archive, const std::vector<std::string>& patterns,
            const Options& options, bool several, bool& anyListed) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    if (const int code = opened.open(path, ShortHeader::Accept); code != kExitOk)
        return code;
    // This is read before the flag is set, so only the first archive listed prints no blank line
    // before its name. An archive that fails to open returns above, which leaves the flag as it
    // was.
    const bool first = !anyListed;
    anyListed = true;
    const std::span<const std::uint8_t> image = opened.image();
    const core::Header& header = opened.header();
    std::vector<std::string> problems;
    if (opened.headerStatus() == core::HeaderStatus::Truncated)
        problems.push_back(DescribeTruncatedHeader(header));
    else
        problems = HeaderSizeProblems(image, header, opened.reader().position(), options.jobs);
    const EntrySelection selection = SelectEntries(header.entries, patterns);
    Listed listed;
    for (std::size_t i = 0; i < header.entries.size(); ++i)
        if (selection.selected[i])
            listed.push_back(&header.entries[i]);

    switch (options.listFormat) {
        case ListFormat::Table:
            // The name heading is printed whenever several archives were named, even if some of
            // them failed to open.
            if (several)
                std::cout << (first ? "" : "\n") << archive << ":\n";
            PrintTable(listed);
            break;
        case ListFormat::Porcelain:
            if (several)
                std::cout << "# " << archive << '\n';
            PrintPorcelain(listed);
            break;
        case ListFormat::Json:
            // JSON gets every entry together with the selection mask rather than the listed
            // pointers, because the block offsets need the unselected entries too.
            PrintJson(json, archive, header, selection.selected, core::HasProductBlock(image),
                      problems);
            break;
    }
    for (const auto& problem : problems)
        ReportError(path, problem);
    for (const auto& problem : selection.unmatched)
        ReportError(path, problem);
    const int code = problems.empty() ? kExitOk : kExitDamaged;
    // A pattern that matched nothing makes the result the larger of this code and kExitFailure.
    return selection.unmatched.empty() ? code : std::max<int>(code, kExitFailure);
}

}  // namespace

int ListArchives(const std::vector<std::string>& archives, const std::vector<std::string>& patterns,
                 const Options& options) {
    int worst = kExitOk;
    JsonWriter json(std::cout);
    if (options.listFormat == ListFormat::Json)
        json.beginArray(/*onLines=*/true);
    bool anyListed = false;
    for (const auto& archive : archives)
        worst = std::max(worst,
                         ListOne(json, archive, patterns, options, archives.size() > 1, anyListed));
    if (options.listFormat == ListFormat::Json) {
        json.endArray();
        // The newline ends the output after the array's closing bracket.
        std::cout << '\n';
    }
    return worst;
}

}  // namespace pbo
