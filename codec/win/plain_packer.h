#pragma once

#include "file_io.h"
#include "worker_args.h"

namespace kvr {

// As CompressFolder, but every file is stored as it stands.
bool PackFolderPlain(const WorkerArgs& args, FileSystem& files);

}  // namespace kvr
