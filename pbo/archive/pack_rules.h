#pragma once

// What every command that packs files applies to them alike (pack, and add when it
// puts files into an archive): which files a folder scan takes in, what is said
// about those it leaves out, and which names and sizes are refused.

#include <cstdint>
#include <filesystem>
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

}  // namespace pbo
