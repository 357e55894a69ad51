#pragma once

// The library's unpack worker: an archive into its extraction folder.

#include <cstdint>

#include "core/archive_format.h"
#include "win/worker_args.h"
#include "win/worker_file_system.h"

namespace kvr {

// Unpacks the archive at args.path into its extraction folder under
// args.destination (beside the archive when empty). False when the archive is
// missing (with a message), unreadable or damaged, or an output file cannot be
// written (silently); files written before the failure stay.
bool ExtractArchive(const WorkerArgs& args, FileSystem& files);

// The extraction's 100 % mark: over every record, the end record included, its
// content size, or its data size where the content size is 0; summed as a signed
// 32-bit value with wrap-around, as the library has always counted it.
std::int32_t ExtractionProgressTotal(const core::Header& header);

}  // namespace kvr
