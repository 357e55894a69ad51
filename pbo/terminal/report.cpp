#include "terminal/report.h"

#include <cstdio>
#include <iostream>

#include "disk/native_names.h"
#include "terminal/progress_bar.h"

namespace pbo {

void ReportError(const std::filesystem::path& file, std::string_view reason) {
    ProgressBar::ClearShown();
    std::cerr << "pbo: " << Utf8FromPath(file) << ": " << reason << '\n';
}

void ReportWarning(const std::filesystem::path& file, std::string_view message) {
    ProgressBar::ClearShown();
    std::cerr << "pbo: warning: " << Utf8FromPath(file) << ": " << message << '\n';
}

void ReportChange(const std::filesystem::path& file, std::string_view change) {
    ProgressBar::ClearShown();
    std::cerr << "pbo: " << Utf8FromPath(file) << ": " << change << '\n';
}

void ReportNote(std::string_view message) {
    ProgressBar::ClearShown();
    std::cerr << "pbo: " << message << '\n';
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::string EscapedName(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

std::string DescribeTruncatedHeader(const core::Header& header) {
    if (header.entries.empty())  // after a product block: without one, no archive
        return "damaged: the file ends inside the first entry record";
    return "damaged: the header ends without its end record, after " +
           Counted(header.entries.size(), "entry", "entries");
}

std::string DescribeEntryDamage(const core::EntryResult& result) {
    switch (result.status) {
        case core::EntryStatus::Ok:
            return "ok";
        case core::EntryStatus::ChecksumMismatch:
            return "checksum mismatch (stored " + std::to_string(result.storedChecksum) +
                   ", computed " + std::to_string(result.actualChecksum) + ")";
        case core::EntryStatus::ShortData:
            return "damaged: the archive ends inside its data";
        case core::EntryStatus::Damaged:
            break;
    }
    switch (result.decode) {
        case core::DecodeStatus::Truncated:
            return "damaged: the archive ends inside its data";
        case core::DecodeStatus::ZeroDistance:
            return "damaged: back-reference with distance 0";
        case core::DecodeStatus::Overrun:
            return "damaged: back-reference past the content size";
        case core::DecodeStatus::TooLarge:
            return "damaged: content size larger than its data could hold";
        case core::DecodeStatus::Ok:
            break;
    }
    return "damaged: negative data size";
}

}  // namespace pbo
