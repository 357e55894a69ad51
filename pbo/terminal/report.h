#pragma once

// Messages on stderr, each naming the file or entry it is about, and the texts
// that describe damage in them. Every message clears the progress bar first.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/archive_format.h"
#include "core/entry_data.h"

namespace pbo {

void ReportError(const std::filesystem::path& file, std::string_view reason);
void ReportWarning(const std::filesystem::path& file, std::string_view message);
// What a command changed in `file` ("removed scripts\init.sqs"), said as it is
// done.
void ReportChange(const std::filesystem::path& file, std::string_view change);
// A message that names no file ("pbo: 3 entries skipped").
void ReportNote(std::string_view message);

// "1 entry", "3 entries": a count with its noun in the number it takes.
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

// A name as it may go to a terminal: control bytes (and DEL) as \xNN. Other
// bytes, UTF-8 included, stand as they are.
std::string EscapedName(std::string_view name);

// Why a header could not be read to its end: "damaged: ...". (A file without a
// product block that ends inside its first record is no archive: archive_checks.h.)
std::string DescribeTruncatedHeader(const core::Header& header);

// Why an entry failed its read or its checksum test, for a message that names it.
std::string DescribeEntryDamage(const core::EntryResult& result);

}  // namespace pbo
