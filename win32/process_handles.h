#pragma once

// The two handles CreateProcess hands back, each owned.

#include <windows.h>

#include "win32/unique_handle.h"

namespace win32 {

struct ProcessHandles {
    ProcessHandles() = default;
    explicit ProcessHandles(const PROCESS_INFORMATION& info)
        : process(info.hProcess), thread(info.hThread) {}

    KernelHandle process;
    KernelHandle thread;
};

}  // namespace win32
