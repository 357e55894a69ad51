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

// The bar and label of one worker call. A position or text equal to the one this
// call last put there is not sent again: the controls pass through the same states
// as if it were, without the window traffic (a 100 MB archive reports about
// 100,000 times, and only 1,001 positions and 101 percentages differ). The pump
// runs at most every 15 ms, about a screen refresh, and when the work is complete:
// each pump is a round trip to the window system (Wine's server) and repaints the
// bar, and 100,000 of them cost seconds.
class ProgressDisplay {
  public:
    ProgressDisplay(HWND bar, HWND label) : bar_(bar), label_(label) {}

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
    // report(), but only when `done` is a whole multiple of kReportStride.
    void reportOnStride(std::int64_t done, std::int64_t total);

    HWND bar() const { return bar_; }
    HWND label() const { return label_; }

  private:
    void showPosition(int position);

    HWND bar_;
    HWND label_;
    int shownPosition_ = -1;  // unknown until this call sets it
    bool textShown_ = false;
    std::string shownText_;
    ULONGLONG lastPump_ = 0;
};

}  // namespace kvr
