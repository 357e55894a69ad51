#pragma once

#include "file_io.h"
#include "worker_args.h"

namespace kvr {

// Unpacks the archive at args.firstPath into its extraction folder under
// args.destination (beside the archive when empty). False when the archive is
// missing (with a message), unreadable or damaged, or an output file cannot be
// written (silently); files written before the failure stay.
bool DecompressArchive(const WorkerArgs& args, FileSystem& files);

}  // namespace kvr
