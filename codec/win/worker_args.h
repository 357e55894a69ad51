#pragma once

// The arguments every worker export receives, gathered in one record.

#include <windows.h>

namespace kvr {

// The five arguments every worker export receives (kvr_ex.h).
struct WorkerArgs {
    HWND owner = nullptr;
    const char* path = nullptr;  // the archive to unpack, or the folder to pack
    const char* destination = nullptr;
    HWND progressBar = nullptr;
    HWND percentLabel = nullptr;
};

}  // namespace kvr
