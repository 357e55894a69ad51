#pragma once

#include <windows.h>

namespace kvr {

// The five arguments every worker export receives.
struct WorkerArgs {
    HWND owner = nullptr;
    const char* firstPath = nullptr;  // archive to unpack, or folder to pack
    const char* destination = nullptr;
    HWND progressBar = nullptr;
    HWND percentLabel = nullptr;
};

}  // namespace kvr
