#include <algorithm>
#include <cstdio>
#include <iostream>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "commands/commands.h"
#include "core/archive_format.h"
#include "core/entry_data.h"
#include "disk/file_time.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// The code point of the UTF-8 sequence at text[i], and its length in `length`;
// U+FFFD with a length of 1 where the bytes there are not well-formed UTF-8.
char32_t DecodeUtf8At(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[i]);
    length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 1)
        return byte;
    if (length == 0 || i + length > text.size() || !IsValidUtf8(text.substr(i, length))) {
        length = 1;
        return 0xFFFD;
    }
    char32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return code;
}

// JSON text of a name, in ASCII: every other character as \uXXXX (é as \u00e9,
// beyond U+FFFF as a surrogate pair), so that no terminal or parser changes it.
// Bytes that are not UTF-8 come out as \ufffd: the caller gives such a name's
// bytes in hex beside it, so that two different names never read the same.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    auto escape = [&out](unsigned unit) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t code = DecodeUtf8At(text, i, length);
        i += length;
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code > 0xFFFF) {
            escape(0xD800 + ((code - 0x10000) >> 10));
            escape(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            escape(code);
        }
    }
    return out + "\"";
}

// The bytes of a name in hex, for a name that is not UTF-8.
std::string HexBytes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out;
}

const char* MethodName(const core::EntryRecord& e) {
    return e.compressed() ? "compressed" : "stored";
}

// The columns a name takes on a terminal: one per character, not per byte
// (UTF-8 continuation bytes take none).
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void PrintTable(const core::Header& header) {
    std::size_t nameWidth = 4;
    std::uint64_t size = 0, packed = 0;
    std::vector<std::string> names;
    for (const auto& e : header.entries) {
        names.push_back(EscapedName(e.name));
        nameWidth = std::max(nameWidth, Columns(names.back()));
        size += core::FileSizeOf(e);
        packed += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    char line[128];
    std::cout << std::string(nameWidth, ' ').replace(0, 4, "NAME");
    std::snprintf(line, sizeof line, "  %-10s  %12s  %12s  %s\n", "METHOD", "SIZE", "PACKED",
                  "TIME (UTC)");
    std::cout << line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& e = header.entries[i];
        std::cout << names[i] << std::string(nameWidth - Columns(names[i]), ' ');
        std::snprintf(line, sizeof line, "  %-10s  %12llu  %12lld  %s\n", MethodName(e),
                      static_cast<unsigned long long>(core::FileSizeOf(e)),
                      static_cast<long long>(e.dataSize), FormatStampUtc(e.timeStamp).c_str());
        std::cout << line;
    }
    const std::string count =
        std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries");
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
        time[10] = 'T';
        std::cout << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(e.name);
        if (!IsValidUtf8(e.name))
            std::cout << ", \"nameHex\": \"" << HexBytes(e.name) << '"';
        std::cout << ", \"method\": \"" << MethodName(e) << "\", \"size\": " << core::FileSizeOf(e)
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

// `anyListed`: whether an archive was listed before this one, and is after it.
int ListOne(const std::string& archive, const Options& options, bool several, bool& anyListed) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    if (const int code = opened.open(path, ShortHeader::Accept); code != kExitOk)
        return code;
    const bool first = !anyListed;
    anyListed = true;
    const std::span<const std::uint8_t> image = opened.image();
    const core::Header& header = opened.header();
    std::vector<std::string> problems;
    if (opened.headerStatus() == core::HeaderStatus::Truncated)
        problems.push_back(DescribeTruncatedHeader(header));
    else
        problems = DataSizeProblems(header, image.size());

    switch (options.listFormat) {
        case ListFormat::Table:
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
    for (const auto& problem : problems)
        ReportError(path, problem);
    return problems.empty() ? kExitOk : kExitDamaged;
}

}  // namespace

int ListArchives(const std::vector<std::string>& archives, const Options& options) {
    int worst = kExitOk;
    if (options.listFormat == ListFormat::Json)
        std::cout << "[";
    bool anyListed = false;
    for (const auto& archive : archives)
        worst = std::max(worst, ListOne(archive, options, archives.size() > 1, anyListed));
    if (options.listFormat == ListFormat::Json)
        std::cout << "]\n";
    return worst;
}

}  // namespace pbo
