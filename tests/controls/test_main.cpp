#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "controls/controls.h"
#include "win32/unique_handle.h"

namespace {

// No test may hang the run: a stuck modal loop or join ends the process instead.
DWORD WINAPI Watchdog(void*) {
    Sleep(240000);
    std::fputs("controls tests: watchdog expired\n", stderr);
    std::fflush(stderr);
    ExitProcess(3);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Runs on its own; the handle is not needed.
    win32::KernelHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr)).reset();
    HINSTANCE program = GetModuleHandleA(nullptr);
    RegisterControlClasses(program);
    const int result = RUN_ALL_TESTS();
    UnregisterControlClasses(program);
    return result;
}
