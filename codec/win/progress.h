#pragma once

// The progress protocol: the worker owns the caller's progress bar (range 0 to
// 1000) and percent label for the length of a call. Every message is sent
// synchronously and its result ignored, so a zero or stale handle only leaves the
// display unchanged.

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace kvr {

inline constexpr int kProgressSteps = 1000;

void SetProgressRange(HWND bar, int low, int high);
void SetProgressPos(HWND bar, int position);
void SetControlText(HWND label, const char* text);

// Bar at the integer part of done / total x 1000, label at the integer part of
// done / total x 100 followed by " %" (both exact, whatever the build's floating
// point), then PumpMessages. A total of 0 counts as
// work complete (there is nothing to divide).
void ReportProgress(HWND bar, HWND label, std::int64_t done, std::int64_t total);

// Steps 1 of the protocol, after a worker's argument checks.
void ResetProgress(HWND bar);

}  // namespace kvr
