/*
 * Formats the tool's stderr messages and the texts that describe damage. Every message is built as
 * one line: a "pbo: " prefix, the file path in UTF-8 with ": " when a file is named, then the text
 * and a newline. Any progress bar is cleared before the line is written. The remaining functions
 * only build strings: a counted noun, a name with its control bytes escaped, and the damage
 * descriptions derived from header and entry results.
 */
#include "terminal/report.h"

#include <cstdio>

#include "disk/native_names.h"
#include "terminal/progress_bar.h"
#include "terminal/standard_output.h"

namespace pbo {

namespace {

// One message, written whole in one piece.
void Report(std::string_view prefix, const std::filesystem::path* file, std::string_view text) {
    // Without this the message would be printed over the bar's line.
    ProgressBar::ClearShown();
    std::string line(prefix);
    if (file != nullptr)
        line += Utf8FromPath(*file) + ": ";
    line += text;
    line += '\n';
    // The line goes out in a single call, so stdout's pending block is written before it.
    WriteStderr(line);
}

}  // namespace

void ReportError(const std::filesystem::path& file, std::string_view reason) {
    Report("pbo: ", &file, reason);
}

void ReportWarning(const std::filesystem::path& file, std::string_view message) {
    Report("pbo: warning: ", &file, message);
}

// Uses the same prefix as an error; only the caller's meaning differs.
void ReportChange(const std::filesystem::path& file, std::string_view change) {
    Report("pbo: ", &file, change);
}

void ReportNote(std::string_view message) {
    Report("pbo: ", nullptr, message);
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    // A count of 1 gives "1 entry", while 0 and 3 give "0 entries" and "3 entries".
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::string EscapedName(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline byte becomes "\x0a" and DEL becomes "\x7f"; the buffer of 8 holds the 4
        // characters and the terminator.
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
    // An empty entry list means the header broke off inside its first record.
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
    // Only a Damaged status reaches this point, and it is explained by the decoder's result.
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
    // Reached by a Damaged entry whose decode reported Ok.
    return "damaged: negative data size";
}

}  // namespace pbo
