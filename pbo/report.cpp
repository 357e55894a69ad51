/*
 * Writes error and warning lines to stderr, each prefixed with the tool's name and the file. Loads
 * an archive file whole into memory and reports the failure if that does not work. Turns header
 * and entry read results into the text of those messages, and ExpandedTotal gives the byte count a
 * progress bar runs to.
 */
#include "report.h"

#include <iostream>

#include "file_io.h"

namespace pbo::cli {

void ReportError(const std::filesystem::path& file, std::string_view reason) {
    std::cerr << "pbo: " << file.string() << ": " << reason << '\n';
}

void ReportWarning(const std::filesystem::path& file, std::string_view message) {
    std::cerr << "pbo: warning: " << file.string() << ": " << message << '\n';
}

bool LoadArchive(const std::filesystem::path& archive, std::vector<std::uint8_t>& image) {
    std::string reason;
    // The reason handed to ReadWholeFile is what gets reported when it returns false.
    if (ReadWholeFile(archive, image, reason))
        return true;
    ReportError(archive, reason);
    return false;
}

std::string DescribeTruncatedHeader(const Header& header) {
    return "damaged: the header ends without its end record, after " +
           std::to_string(header.entries.size()) + " entries";
}

std::string DescribeEntryDamage(const EntryResult& result) {
    switch (result.status) {
        case EntryStatus::Ok:
            return "ok";
        case EntryStatus::ChecksumMismatch:
            return "checksum mismatch (stored " + std::to_string(result.storedChecksum) +
                   ", computed " + std::to_string(result.actualChecksum) + ")";
        case EntryStatus::ShortData:
            return "damaged: the archive ends inside its data";
        case EntryStatus::Damaged:
            // A Damaged status is explained by the decode result below; a Damaged result whose
            // decode is Ok is reported as a negative data size.
            break;
    }
    switch (result.decode) {
        case DecodeStatus::Truncated:
            return "damaged: the archive ends inside its data";
        case DecodeStatus::ZeroDistance:
            return "damaged: back-reference with distance 0";
        case DecodeStatus::Overrun:
            return "damaged: back-reference past the content size";
        case DecodeStatus::TooLarge:
            return "damaged: content size larger than its data could hold";
        case DecodeStatus::Ok:
            break;
    }
    return "damaged: negative data size";
}

std::uint64_t ExpandedTotal(const Header& header) {
    std::uint64_t total = 0;
    for (const auto& e : header.entries) {
        // Compressed entries count their content size and stored ones their data size; sizes of
        // zero or below add nothing, so entries of 1000 and -5 give 1000.
        const std::int32_t size = e.compressed() ? e.contentSize : e.dataSize;
        if (size > 0)
            total += static_cast<std::uint64_t>(size);
    }
    return total;
}

}  // namespace pbo::cli
