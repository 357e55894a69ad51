#pragma once

// The library's pack workers: a folder into an archive, stored or compressed.

#include "core/archive_writer.h"
#include "win/worker_args.h"
#include "win/worker_file_system.h"

namespace kvr {

// Packs the folder args.path into <destination>\<folder name>.pbo (beside the
// folder when the destination is empty), every file as `method` lays it out; an
// existing archive becomes "<archive>.bak". On any failure after the archive was
// created the archive is removed and the earlier one put back.
bool PackFolderToArchive(const WorkerArgs& args, FileSystem& files, core::PackMethod method);

}  // namespace kvr
