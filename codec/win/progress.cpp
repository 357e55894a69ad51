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

namespace {

// The integer part of done / total x scale, computed exactly. A floating-point
// quotient can land just below a whole number: with the x87 unit of a 32-bit build,
// 600 / 2000 x 100 came out as 29.
int ShareOf(std::int64_t done, std::int64_t total, int scale) {
    return total == 0 ? scale : static_cast<int>(done * scale / total);
}

}  // namespace

void ReportProgress(HWND bar, HWND label, std::int64_t done, std::int64_t total) {
    SetProgressPos(bar, ShareOf(done, total, kProgressSteps));
    const std::string percent = std::to_string(ShareOf(done, total, 100)) + " %";
    SetControlText(label, percent.c_str());
    PumpMessages();
}

void ResetProgress(HWND bar) {
    SetProgressRange(bar, 0, kProgressSteps);
    SetProgressPos(bar, 0);
}

}  // namespace kvr
