#pragma once

// What every command that packs files applies to them alike (pack, and add when it
// puts files into an archive): which files a folder scan takes in, what is said
// about those it leaves out, and which names and sizes are refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/archive_format.h"
#include "disk/folder_scan.h"

namespace pbo {

// The scan rules for the folder `root` packed into `archive`: the lines of
// ROOT/.pboignore and then `excludes` (exclude_rules.h) leave out what they
// match; the archive, its backup and its temporary files are never packed, nor
// the tool's own files at the root; a root file ".pbo-entry-NAME" is entry NAME
// (own_files.h). False (reported) when ROOT/.pboignore cannot be read.
bool PackScanRules(const std::filesystem::path& root, const std::filesystem::path& archive,
                   const std::vector<std::string>& excludes, ScanRules& rules);

// Warns, naming `folder`, of each rule that decided nothing (`deciding` as
// ScanResult::rulesDeciding): every "!pattern", and every --exclude. A line of
// .pboignore that matches nothing is usual and not told.
void ReportIdleRules(const std::filesystem::path& folder, const ExcludeRules& rules,
                     const std::vector<bool>& deciding);

// Says what the scan of `folder` left out: each broken link, and the empty
// folders, links to folders and special files in one line (one line each with
// `verbose`).
void ReportLeftOut(const std::filesystem::path& folder, const std::vector<LeftOutItem>& leftOut,
                   bool verbose);

// Refuses (reported, false) what the format cannot hold or no unpack could write
// back: files of 2 GiB or more, names over 255 bytes or that cannot be files, two
// files that would be one entry. Warns of names Windows cannot hold side by side
// (naming `folder`) and of times the archive cannot hold.
bool CheckPackable(const std::vector<ScannedFile>& files, const std::filesystem::path& folder);

// Holds every file's time to `latest` (seconds since 1970 UTC), as reproducible
// builds clamp times to SOURCE_DATE_EPOCH: a later time is written as `latest`,
// an earlier one as it is; nothing changes without `latest`. Run before the
// entries are made, so that two checkouts of one tree, whose files differ only
// in the time they were written, pack into the same bytes.
void HoldTimesTo(std::vector<ScannedFile>& files, std::optional<std::int64_t> latest);

// Warns (naming `archive`) when an archive of `entryCount` entries holds more than
// the library's extractor unpacks (core::kMaxUnpackedEntries).
void WarnIfPastEntryLimit(std::size_t entryCount, const std::filesystem::path& archive);

// The product block of an archive packed from `folder`: the 46 bytes of `file`
// when one is given, else of FOLDER/.pbo-product-block when it exists, else none.
// False when the file cannot be read or is not a product block (reported).
bool LoadProductBlock(const std::filesystem::path& folder, const std::string& file,
                      std::vector<std::uint8_t>& block);

}  // namespace pbo
