#pragma once

// Messages on stderr, each naming the file or entry it is about. Every message
// clears the progress bar first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive_format.h"
#include "archive_reader.h"
#include "entry_data.h"
#include "mapped_file.h"

namespace pbo {

void ReportError(const std::filesystem::path& file, std::string_view reason);
void ReportWarning(const std::filesystem::path& file, std::string_view message);
// A message that names no file ("pbo: 3 entries skipped").
void ReportNote(std::string_view message);

// A name as it may go to a terminal: control bytes (and DEL) as \xNN. Other
// bytes, UTF-8 included, stand as they are.
std::string EscapedName(std::string_view name);

// Maps the archive whole: kExitOk, or the exit code after reporting why not
// (kExitFailure when it cannot be read, kExitDamaged for an empty file).
int LoadArchive(const std::filesystem::path& archive, MappedFile& image);

// What opening an archive does with a header that ends before its end record.
enum class ShortHeader {
    Refuse,  // report it and give kExitDamaged
    Accept,  // leave it to the caller, through headerStatus()
};

// Maps the archive whole, pages coming in as its entries are reached, and reads
// its header into `reader`: kExitOk, or the exit code after reporting why not.
// `reader` is set whenever the file could be mapped, so a refused short header
// can still be described.
int OpenArchive(const std::filesystem::path& archive, ShortHeader shortHeader, MappedFile& mapped,
                std::optional<core::ArchiveReader>& reader);

// Why a header could not be read to its end: "not an archive" when not even one
// whole entry record came before the image ended, else "damaged: ...".
std::string DescribeTruncatedHeader(const core::Header& header);

// Why an entry failed its read or its checksum test, for a message that names it.
std::string DescribeEntryDamage(const core::EntryResult& result);

// The bytes an archive expands to, for a progress bar.
std::uint64_t ExpandedTotal(const core::Header& header);

// The size of an entry's file: the content size of a compressed entry, the data
// size of a stored one; 0 when the field is negative.
std::uint64_t EntryFileSize(const core::EntryRecord& entry);

// Stdout flushed and checked: false (reported) when it could not be written, as
// on a full device.
bool FinishStdout();

}  // namespace pbo
