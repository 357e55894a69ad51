/*
 * Drives the caller's progress bar and percent label for one worker call. Shares are computed as
 * exact integers, and a control is changed only when its value differs from what it shows. The
 * message pump runs once its interval has passed, or at once when the work is complete. Inside an
 * entry, reports are thinned further by a gap measured from how long the last change took.
 */
#include "win/progress.h"

#include <commctrl.h>

#include <algorithm>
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

ULONGLONG SystemMilliseconds() {
    return GetTickCount64();
}

namespace {

// The integer part of done / total x scale, computed exactly. A floating-point
// quotient can land just below a whole number: with the x87 unit of a 32-bit build,
// 600 / 2000 x 100 came out as 29.
int ShareOf(std::int64_t done, std::int64_t total, int scale) {
    // The calculation uses 64-bit integer division. For example, done 600, total 2000 and scale
    // 1000 give 300.
    return total == 0 ? scale : static_cast<int>(done * scale / total);
}

}  // namespace

void ProgressDisplay::showText(std::string_view text) {
    // textShown_ marks the first text as unknown, so even an empty text is sent once.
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

void ProgressDisplay::showShare(std::int64_t done, std::int64_t total) {
    showPosition(ShareOf(done, total, kProgressSteps));
    char percent[16];
    // Twelve bytes are enough for the number, which leaves room for " %" within the 16.
    char* end = std::to_chars(percent, percent + 12, ShareOf(done, total, 100)).ptr;
    *end++ = ' ';
    *end++ = '%';
    showText(std::string_view(percent, static_cast<std::size_t>(end - percent)));
}

bool ProgressDisplay::onScreen() const {
    return IsWindowVisible(bar_) || IsWindowVisible(label_);
}

void ProgressDisplay::pumpIfDue(ULONGLONG now, bool complete) {
    // complete forces a pump, so the final state is always handled. With the system clock,
    // lastPump_ starting at 0 makes the first pump due at once.
    if (complete || now - lastPump_ >= kPumpIntervalMs) {
        lastPump_ = now;
        PumpMessages();
    }
}

ULONGLONG ProgressDisplay::showShareTimed(std::int64_t done, std::int64_t total, ULONGLONG now) {
    showShare(done, total);
    const ULONGLONG after = clock_();
    // For example, if the change took 10 ms, the next change within an entry waits at least 90 ms;
    // if it took 2 ms, the floor of 33 ms applies.
    gap_ = std::max(kFrameMs, kWorkPerChange * (after - now));
    lastShare_ = after;
    shareShown_ = true;
    return after;
}

void ProgressDisplay::report(std::int64_t done, std::int64_t total) {
    // An entry-end report counts as a look at the clock, so the count of groups not yet seen
    // starts again.
    groupsUnseen_ = 0;
    pumpIfDue(showShareTimed(done, total, clock_()), done >= total);
}

void ProgressDisplay::keepResponsive() {
    pumpIfDue(clock_(), false);
}

void ProgressDisplay::reportWithinEntry(std::int64_t done, std::int64_t total) {
    if (done % kReportStride != 0) {
        // Between stride points, the clock is read only on every 256th group, which keeps the pump
        // due without a clock read per group.
        if (++groupsUnseen_ < kGroupsPerClockLook)
            return;
        groupsUnseen_ = 0;
        pumpIfDue(clock_(), false);
        return;
    }
    groupsUnseen_ = 0;
    ULONGLONG now = clock_();
    // The first share, a gap that has passed, or hidden controls each let the report through.
    if (!shareShown_ || now - lastShare_ >= gap_ || !onScreen())
        now = showShareTimed(done, total, now);
    pumpIfDue(now, done >= total);
}

}  // namespace kvr
