#pragma once

// A hidden window holding a real progress bar and a static label, the controls a
// worker reports into. The label is subclassed so that every text it is set to is
// recorded together with the bar's position at that moment; the bar, so that every
// position it is set to is recorded.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace kvr::test {

struct ProgressEvent {
    std::string text;
    int barPosition;
    bool operator==(const ProgressEvent&) const = default;
};

// Readable failures: "30 %"@300.
inline void PrintTo(const ProgressEvent& event, std::ostream* os) {
    *os << '"' << event.text << "\"@" << event.barPosition;
}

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
    const std::vector<int>& positionsSet() const { return positions_; }

  private:
    static LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK BarProc(HWND, UINT, WPARAM, LPARAM);
    HWND window_ = nullptr;
    HWND bar_ = nullptr;
    HWND label_ = nullptr;
    WNDPROC originalLabelProc_ = nullptr;
    WNDPROC originalBarProc_ = nullptr;
    std::vector<ProgressEvent> events_;
    std::vector<int> positions_;
};

}  // namespace kvr::test
