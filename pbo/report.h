#pragma once

// Messages on stderr, each naming the file or entry it is about.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive_format.h"
#include "entry_data.h"

namespace pbo::cli {

void ReportError(const std::filesystem::path& file, std::string_view reason);
void ReportWarning(const std::filesystem::path& file, std::string_view message);

// Reads the archive whole; reports and returns false when it cannot.
bool LoadArchive(const std::filesystem::path& archive, std::vector<std::uint8_t>& image);

// "header cut short after N entries": why a header could not be read to its end.
std::string DescribeTruncatedHeader(const Header& header);

// Why an entry failed its read or its checksum test, for a message that names it.
std::string DescribeEntryDamage(const EntryResult& result);

// The bytes an archive expands to, for a progress bar.
std::uint64_t ExpandedTotal(const Header& header);

}  // namespace pbo::cli
