#include "win/progress.h"

#include <commctrl.h>

#include <charconv>

#include "win/message_pump.h"
#include "win32/dialog_items.h"

namespace kvr {

void SetProgressRange(HWND bar, int low, int high) {
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void SetProgressPos(HWND bar, int position) {
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ProgressDisplay::reset() {
    SetProgressRange(bar_, 0, kProgressSteps);
    SetProgressPos(bar_, 0);
    shownPosition_ = 0;
}

namespace {

constexpr ULONGLONG kPumpIntervalMs = 15;

// The integer part of done / total x scale, computed exactly. A floating-point
// quotient can land just below a whole number: with the x87 unit of a 32-bit build,
// 600 / 2000 x 100 came out as 29.
int ShareOf(std::int64_t done, std::int64_t total, int scale) {
    return total == 0 ? scale : static_cast<int>(done * scale / total);
}

}  // namespace

void ProgressDisplay::showText(std::string_view text) {
    if (textShown_ && text == shownText_)
        return;
    shownText_ = text;
    textShown_ = true;
    win32::SetControlText(label_, shownText_.c_str());
}

void ProgressDisplay::showPosition(int position) {
    if (position == shownPosition_)
        return;
    shownPosition_ = position;
    SetProgressPos(bar_, position);
}

void ProgressDisplay::report(std::int64_t done, std::int64_t total) {
    showPosition(ShareOf(done, total, kProgressSteps));
    char percent[16];
    char* end = std::to_chars(percent, percent + 12, ShareOf(done, total, 100)).ptr;
    *end++ = ' ';
    *end++ = '%';
    showText(std::string_view(percent, static_cast<std::size_t>(end - percent)));
    const ULONGLONG now = GetTickCount64();
    if (done >= total || now - lastPump_ >= kPumpIntervalMs) {
        lastPump_ = now;
        PumpMessages();
    }
}

void ProgressDisplay::reportOnStride(std::int64_t done, std::int64_t total) {
    if (done % kReportStride == 0)
        report(done, total);
}

}  // namespace kvr
