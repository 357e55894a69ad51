#pragma once

#include "file_io.h"
#include "worker_args.h"

namespace kvr {

// Packs args.firstPath into <destination>\<folder name>.pbo (beside the folder when
// the destination is empty) with every non-empty file compressed; an existing
// archive becomes "<archive>.bak". On any failure after the archive was created
// the archive is removed and the earlier one put back.
bool CompressFolder(const WorkerArgs& args, FileSystem& files);

}  // namespace kvr
