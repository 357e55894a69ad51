#pragma once

// Changing the entries of an archive without packing it again: the entries it
// keeps are copied, record and data block, byte for byte; new ones are packed
// from files as pack packs them. The archive is checked first (verified_archive.h),
// the edit written under a temporary name and moved into place with the .bak rule
// (archive_output.h): a failed or interrupted edit leaves the archive and its
// backup as they were.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "disk/folder_scan.h"
#include "terminal/progress_bar.h"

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

// How an edit checks the archive and packs its new files.
struct EditSettings {
    core::PackMethod method = core::PackMethod::Compressed;
    bool autoStore = false;  // a file whose compressed block would not be smaller is stored
    unsigned jobs = 1;       // threads that expand, read and encode
    ProgressMode progress = ProgressMode::Auto;
    bool keepBackup = true;  // the archive edited is kept as ARCHIVE.bak
    bool dryRun = false;     // checked and planned, nothing written
    // A missing archive is made (from an empty header), with the product block
    // pack would give a folder: from productBlockFile, else from
    // productBlockFolder's .pbo-product-block (pack_rules.h). Without it a missing
    // archive is an error.
    bool createMissing = false;
    std::string productBlockFile;
    std::filesystem::path productBlockFolder;
};

// Edits `archive` (not "-") as `plan` says; the exit code. The product block is
// kept. An archive whose only fault is entries of one name is edited, so that the
// edit can make it whole; one the edit leaves with such entries is warned about.
int EditArchive(const std::string& archive, const EditSettings& settings, const EditPlan& plan);

}  // namespace pbo
