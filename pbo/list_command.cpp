/*
 * Lists the entries of one or more archives as an aligned table, as tab-separated lines or as a
 * JSON array. ListArchives walks the operands and keeps the worst exit code. ListOne opens each
 * archive, accepting a short header, collects its problems, prints in the chosen format, then
 * reports each problem. For JSON, ListArchives writes the enclosing brackets and ListOne writes
 * the commas between objects, so the output is one array whatever the count.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "archive_checks.h"
#include "archive_format.h"
#include "commands.h"
#include "entry_data.h"
#include "exit_code.h"
#include "native_names.h"
#include "opened_archive.h"
#include "report.h"
#include "time_stamp.h"

namespace pbo {

namespace {

// JSON text of a name: valid UTF-8 as it stands; any other byte as \u00XX.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Length of the UTF-8 sequence this byte leads. Bytes 0x80–0xC1 are continuation bytes or
        // overlong two-byte leads and get 0, so they fall through to the escape below. Example:
        // 0xC3 0xA9 gives 2, and both bytes are copied.
        std::size_t length = byte < 0x80    ? 1
                             : byte >= 0xF0 ? 4
                             : byte >= 0xE0 ? 3
                             : byte >= 0xC2 ? 2
                                            : 0;
        if (length > 1) {
            // A sequence cut off by the end of the text, or holding a byte not of the form
            // 10xxxxxx, is not copied. Its lead byte alone is escaped, and scanning resumes at the
            // next byte.
            bool valid = i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(text.substr(i, length));
                i += length - 1;
                continue;
            }
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
    }
    return out + "\"";
}

const char* MethodName(const core::EntryRecord& e) {
    return e.compressed() ? "compressed" : "stored";
}

void PrintTable(const core::Header& header) {
    // Four is the width of the heading "NAME", so short names still leave room for it.
    std::size_t nameWidth = 4;
    std::uint64_t size = 0, packed = 0;
    std::vector<std::string> names;
    for (const auto& e : header.entries) {
        names.push_back(EscapedName(e.name));
        nameWidth = std::max(nameWidth, names.back().size());
        size += core::FileSizeOf(e);
        // The packed total counts only positive data sizes. Each row prints dataSize signed, so a
        // negative value shows in its row but does not lower the sum.
        packed += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    char line[128];
    // A run of nameWidth spaces with its first four replaced, so the heading is padded to the name
    // column's width.
    std::cout << std::string(nameWidth, ' ').replace(0, 4, "NAME");
    std::snprintf(line, sizeof line, "  %-10s  %12s  %12s  %s\n", "METHOD", "SIZE", "PACKED",
                  "TIME (UTC)");
    std::cout << line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& e = header.entries[i];
        std::cout << names[i] << std::string(nameWidth - names[i].size(), ' ');
        std::snprintf(line, sizeof line, "  %-10s  %12llu  %12lld  %s\n", MethodName(e),
                      static_cast<unsigned long long>(core::FileSizeOf(e)),
                      static_cast<long long>(e.dataSize), FormatStampUtc(e.timeStamp).c_str());
        std::cout << line;
    }
    const std::string count =
        std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries");
    // The count is padded only when shorter than the name column. A longer count pushes the totals
    // right rather than underflowing the width.
    std::cout << count << std::string(nameWidth > count.size() ? nameWidth - count.size() : 0, ' ');
    std::snprintf(line, sizeof line, "  %-10s  %12llu  %12llu\n", "",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed));
    std::cout << line;
}

void PrintPorcelain(const core::Header& header) {
    for (const auto& e : header.entries)
        std::cout << EscapedName(e.name) << '\t' << MethodName(e) << '\t' << core::FileSizeOf(e)
                  << '\t' << e.dataSize << '\t' << FormatStampUtc(e.timeStamp) << '\n';
}

void PrintJson(const std::string& archive, const core::Header& header, bool productBlock,
               const std::vector<std::string>& problems) {
    std::cout << "{\"archive\": " << JsonString(archive)
              << ", \"productBlock\": " << (productBlock ? "true" : "false") << ", \"entries\": [";
    std::uint64_t size = 0, packed = 0;
    for (std::size_t i = 0; i < header.entries.size(); ++i) {
        const auto& e = header.entries[i];
        std::string time = FormatStampUtc(e.timeStamp);
        // The eleventh character of the formatted time becomes 'T', and a 'Z' is written after it.
        time[10] = 'T';
        std::cout << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(e.name)
                  << ", \"method\": \"" << MethodName(e) << "\", \"size\": " << core::FileSizeOf(e)
                  << ", \"dataSize\": " << e.dataSize << ", \"timeStamp\": " << e.timeStamp
                  << ", \"time\": \"" << time << "Z\"}";
        size += core::FileSizeOf(e);
        packed += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    std::cout << "],\n \"totals\": {\"entries\": " << header.entries.size()
              << ", \"size\": " << size << ", \"dataSize\": " << packed << "}, \"problems\": [";
    for (std::size_t i = 0; i < problems.size(); ++i)
        std::cout << (i ? ", " : "") << JsonString(problems[i]);
    std::cout << "]}";
}

int ListOne(const std::string& archive, const Options& options, bool several, bool first) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    // With ShortHeader::Accept, a truncated header still lists the entries it gives. Its
    // description then becomes the only problem, in place of the data-size checks.
    if (const int code = opened.open(path, ShortHeader::Accept); code != kExitOk)
        return code;
    const std::span<const std::uint8_t> image = opened.image();
    const core::Header& header = opened.header();
    std::vector<std::string> problems;
    if (opened.headerStatus() == core::HeaderStatus::Truncated)
        problems.push_back(DescribeTruncatedHeader(header));
    else
        problems = DataSizeProblems(header, image.size());

    switch (options.listFormat) {
        case ListFormat::Table:
            // Table and porcelain output name each archive only when several are listed; the blank
            // line separates each table after the first.
            if (several)
                std::cout << (first ? "" : "\n") << archive << ":\n";
            PrintTable(header);
            break;
        case ListFormat::Porcelain:
            if (several)
                std::cout << "# " << archive << '\n';
            PrintPorcelain(header);
            break;
        case ListFormat::Json:
            std::cout << (first ? "" : ",\n");
            PrintJson(archive, header, core::HasProductBlock(image), problems);
            break;
    }
    // Problems are reported after the listing, and any one of them makes this archive's result
    // kExitDamaged.
    for (const auto& problem : problems)
        ReportError(path, problem);
    return problems.empty() ? kExitOk : kExitDamaged;
}

}  // namespace

int ListArchives(const std::vector<std::string>& archives, const Options& options) {
    int worst = kExitOk;
    if (options.listFormat == ListFormat::Json)
        std::cout << "[";
    for (std::size_t i = 0; i < archives.size(); ++i)
        worst = std::max(worst, ListOne(archives[i], options, archives.size() > 1, i == 0));
    if (options.listFormat == ListFormat::Json)
        std::cout << "]\n";
    return worst;
}

}  // namespace pbo
