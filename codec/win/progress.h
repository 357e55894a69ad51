#pragma once

// The progress protocol: the worker owns the caller's progress bar (range 0 to
// kvr_ex::kProgressRange) and percent label for the length of a call. Every message is sent
// synchronously and its result ignored, so a zero or stale handle only leaves the
// display unchanged.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kvr_ex.h"

namespace kvr {

inline constexpr int kProgressSteps = kvr_ex::kProgressRange;

// Within an entry, progress is reported whenever the bytes done so far reach a
// whole multiple of this; after each entry it is reported in any case.
inline constexpr std::int64_t kReportStride = 1000;

// The label's phase texts before the percentages start.
inline constexpr std::string_view kPhaseLoadFile = "load file";
inline constexpr std::string_view kPhaseReadEntries = "read entries";

void SetProgressRange(HWND bar, int low, int high);
void SetProgressPos(HWND bar, int position);

// Milliseconds on a monotonic clock: GetTickCount64 in the library, a clock of
// their own in tests.
using MillisecondClock = ULONGLONG (*)();
ULONGLONG SystemMilliseconds();

// The bar and label of one worker call. A position or text equal to the one this
// call last put there is not sent again: the controls pass through the same states
// as if it were, without the window traffic (a 100 MB archive reports about
// 100,000 times, and only 1,001 positions and 101 percentages differ). The pump
// runs at most every kPumpIntervalMs, about a screen refresh, and when the work is
// complete: each pump is a round trip to the window system (Wine's server) and
// repaints the bar, and 100,000 of them cost seconds.
//
// The reports inside one entry's expansion or encoding (reportWithinEntry) are
// points the work happens to pass, not fixed ones, so on screen they are thinned
// to a human rate: while the bar or the label is visible, such a report changes
// the controls only when kFrameMs have passed since they last changed, or
// kWorkPerChange times what the last change took, whichever is longer. A visible
// control repaints at every change, synchronously (under Wine a round trip to the
// display each, near a millisecond; some 10 ms under an emulator); hidden ones
// cost next to nothing and get every report. The reports after each entry or file
// and the stage texts are always shown.
class ProgressDisplay {
  public:
    // Within an entry, the least time between two changes of visible controls:
    // about 30 a second, still a smooth movement.
    static constexpr ULONGLONG kFrameMs = 33;
    // Within an entry, at most about a tenth of the time goes to changing the
    // controls, however slowly they repaint.
    static constexpr ULONGLONG kWorkPerChange = 9;
    // The most time between two pumps while there is work going on, so that a click
    // or a drag on the caller's windows is handled within some 50 ms.
    static constexpr ULONGLONG kPumpIntervalMs = 15;
    // Flag groups between two looks at the clock where no report falls: a group is
    // at most 144 bytes, so 256 of them are well below a millisecond of work.
    static constexpr unsigned kGroupsPerClockLook = 256;

    ProgressDisplay(HWND bar, HWND label, MillisecondClock clock = &SystemMilliseconds)
        : bar_(bar), label_(label), clock_(clock) {}

    // Step 1 of the protocol, after a worker's argument checks: range 0 to 1000,
    // position 0; always sent.
    void reset();

    // Stage words, or any text, in the label.
    void showText(std::string_view text);

    // Bar at the integer part of done / total x 1000, label at the integer part of
    // done / total x 100 followed by " %" (both exact, whatever the build's floating
    // point), then PumpMessages (see above). A total of 0 counts as work complete
    // (there is nothing to divide).
    void report(std::int64_t done, std::int64_t total);
    // After each flag group of an entry's expansion or encoding: the protocol's
    // report when `done` is a whole multiple of kReportStride (on screen thinned to
    // kFrameMs, see above), and the pump when it is due in any case, so that an
    // entry whose groups never end on such a multiple keeps the windows responsive.
    void reportWithinEntry(std::int64_t done, std::int64_t total);
    // The pump when it is due, and nothing else: for work between reports that has
    // no flag groups (a stored entry, a file packed plain), a piece at a time.
    void keepResponsive();

    HWND bar() const { return bar_; }
    HWND label() const { return label_; }

  private:
    void showPosition(int position);
    // Shows the share and notes when, and how long that took; returns the time.
    ULONGLONG showShareTimed(std::int64_t done, std::int64_t total, ULONGLONG now);
    void showShare(std::int64_t done, std::int64_t total);
    bool onScreen() const;
    void pumpIfDue(ULONGLONG now, bool complete);

    HWND bar_;
    HWND label_;
    MillisecondClock clock_;
    int shownPosition_ = -1;  // unknown until this call sets it
    bool textShown_ = false;
    std::string shownText_;
    ULONGLONG lastPump_ = 0;
    ULONGLONG lastShare_ = 0;   // when a share was last put on the controls
    ULONGLONG gap_ = kFrameMs;  // the least time from there to a change within an entry
    bool shareShown_ = false;
    unsigned groupsUnseen_ = 0;  // groups since the clock was last looked at
};

}  // namespace kvr
