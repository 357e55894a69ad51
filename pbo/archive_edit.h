#pragma once

// Changing the entries of an archive without packing it again: the entries it
// keeps are copied, record and data block, byte for byte; new ones are packed
// from files as pack packs them. The archive is checked first (sound_archive.h),
// the edit written under a temporary name and moved into place with the .bak rule
// (archive_output.h): a failed or interrupted edit leaves the archive and its
// backup as they were.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "archive_format.h"
#include "commands.h"
#include "folder_scan.h"

namespace pbo {

// One entry of the edited archive, in its order: an entry of the archive kept as
// it stands, or a file packed.
struct EditedEntry {
    static constexpr std::size_t kNew = static_cast<std::size_t>(-1);
    std::size_t kept = kNew;  // its index in the archive's header
    ScannedFile file;         // when kept is kNew
};

// Lists the edited archive's entries from the archive's header; kExitOk, or the
// exit code after reporting why the edit cannot be made (nothing is written).
using EditPlan = std::function<int(const core::Header& header, std::vector<EditedEntry>& entries)>;

// Edits `archive` (not "-") as `plan` says; the exit code. The product block is
// kept. Files are packed with options.method, autoStore and jobs; options.noBackup
// keeps no .bak.
int EditArchive(const std::string& archive, const Options& options, const EditPlan& plan);

}  // namespace pbo
