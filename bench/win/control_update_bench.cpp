// Usage: WINEPREFIX=... xvfb-run tools/wine-run.sh build/<dir>/bench/win/control_update_bench.exe
// [COUNT]
//
// What one change of the library's progress controls costs, on screen and hidden:
// COUNT (default 2000) positions sent to a progress bar, texts to a static label,
// and runs of the library's message pump with nothing waiting, each timed on its
// own (QueryPerformanceCounter). Prints microseconds per call.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/message_pump.h"

namespace {

double Now() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class Step>
double MicrosecondsPerCall(int count, Step step) {
    const double start = Now();
    for (int i = 0; i < count; ++i)
        step(i);
    return (Now() - start) * 1e6 / count;
}

void Measure(bool visible, int count) {
    const DWORD shown = visible ? WS_VISIBLE : 0;
    HWND window = CreateWindowExA(0, "STATIC", "control_update_bench", WS_OVERLAPPEDWINDOW | shown,
                                  40, 40, 420, 120, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | shown, 10, 10, 380, 20, window,
                               nullptr, nullptr, nullptr);
    HWND label = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_RIGHT | shown, 10, 40, 380, 20,
                                 window, nullptr, nullptr, nullptr);
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    UpdateWindow(window);
    kvr::PumpMessages();
    const double position = MicrosecondsPerCall(
        count, [&](int i) { SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(i % 1000 + 1), 0); });
    const double text = MicrosecondsPerCall(count, [&](int i) {
        const std::string percent = std::to_string(i % 100) + " %";
        SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(percent.c_str()));
    });
    const double pump = MicrosecondsPerCall(count, [](int) { kvr::PumpMessages(); });
    std::printf("%-8s position %7.1f us  text %7.1f us  empty pump %6.1f us\n",
                visible ? "visible" : "hidden", position, text, pump);
    DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    Measure(true, count);
    Measure(false, count);
    return 0;
}
