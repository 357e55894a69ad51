#include "progress.h"

#include <commctrl.h>

#include <string>

#include "message_pump.h"

namespace kvr {

void SetProgressRange(HWND bar, int low, int high) {
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void SetProgressPos(HWND bar, int position) {
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void SetControlText(HWND label, const char* text) {
    SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void ReportProgress(HWND bar, HWND label, std::int64_t done, std::int64_t total) {
    const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    SetProgressPos(bar, static_cast<int>(share * kProgressSteps));
    const std::string percent = std::to_string(static_cast<int>(share * 100)) + " %";
    SetControlText(label, percent.c_str());
    PumpMessages();
}

void ResetProgress(HWND bar) {
    SetProgressRange(bar, 0, kProgressSteps);
    SetProgressPos(bar, 0);
}

}  // namespace kvr
