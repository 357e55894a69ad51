#pragma once

// A hidden window holding a real progress bar and a static label, the controls a
// worker reports into. The label is subclassed so that every text it is set to is
// recorded together with the bar's position at that moment.

#include <windows.h>

#include <string>
#include <vector>

namespace kvr::test {

struct ProgressEvent {
    std::string text;
    int barPosition;
    bool operator==(const ProgressEvent&) const = default;
};

class ProgressProbe {
  public:
    ProgressProbe();
    ~ProgressProbe();
    ProgressProbe(const ProgressProbe&) = delete;
    ProgressProbe& operator=(const ProgressProbe&) = delete;

    HWND window() const { return window_; }
    HWND bar() const { return bar_; }
    HWND label() const { return label_; }
    int barPosition() const;
    int barMaximum() const;
    const std::vector<ProgressEvent>& events() const { return events_; }
    std::vector<std::string> texts() const;

  private:
    static LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
    HWND window_ = nullptr;
    HWND bar_ = nullptr;
    HWND label_ = nullptr;
    WNDPROC originalLabelProc_ = nullptr;
    std::vector<ProgressEvent> events_;
};

}  // namespace kvr::test
