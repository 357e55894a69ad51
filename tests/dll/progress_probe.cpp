/*
 * Builds a hidden popup window holding a real progress bar and a static label, then swaps each
 * child's window procedure for one that records what is set on it before passing the message on.
 * The probe's address is stored as a window property on each control, so the static procedures can
 * find their probe. The destructor restores the saved procedures and drops the properties before
 * destroying the window, which takes its children with it.
 */
#include "progress_probe.h"

#include <commctrl.h>

namespace kvr::test {

namespace {
constexpr char kProbeProperty[] = "kvr.test.ProgressProbe";
}

ProgressProbe::ProgressProbe() {
    // The progress class must be registered before a PROGRESS_CLASSA window can be created.
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    window_ = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                              nullptr, nullptr);
    bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 200, 20, window_,
                           reinterpret_cast<HMENU>(102), nullptr, nullptr);
    label_ = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 30, 200, 20, window_,
                             reinterpret_cast<HMENU>(104), nullptr, nullptr);
    // The property is set before the procedure is swapped, so the first message through LabelProc
    // already finds its probe.
    SetPropA(label_, kProbeProperty, this);
    originalLabelProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelProc)));
    SetPropA(bar_, kProbeProperty, this);
    originalBarProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc)));
}

ProgressProbe::~ProgressProbe() {
    if (label_) {
        SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalLabelProc_));
        RemovePropA(label_, kProbeProperty);
    }
    if (bar_) {
        SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalBarProc_));
        RemovePropA(bar_, kProbeProperty);
    }
    if (window_)
        DestroyWindow(window_);
}

LRESULT CALLBACK ProgressProbe::LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* probe = static_cast<ProgressProbe*>(GetPropA(label, kProbeProperty));
    if (message == WM_SETTEXT && probe) {
        // The bar is read as the text arrives, so each event pairs a text with the bar as it stood
        // then.
        probe->events_.push_back({reinterpret_cast<const char*>(lParam), probe->barPosition()});
    }
    return CallWindowProcA(probe->originalLabelProc_, label, message, wParam, lParam);
}

LRESULT CALLBACK ProgressProbe::BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* probe = static_cast<ProgressProbe*>(GetPropA(bar, kProbeProperty));
    if (message == PBM_SETPOS && probe)
        probe->positions_.push_back(static_cast<int>(wParam));
    return CallWindowProcA(probe->originalBarProc_, bar, message, wParam, lParam);
}

int ProgressProbe::barPosition() const {
    return static_cast<int>(SendMessageA(bar_, PBM_GETPOS, 0, 0));
}

int ProgressProbe::barMaximum() const {
    // With wParam FALSE, PBM_GETRANGE returns the high limit of the range.
    return static_cast<int>(SendMessageA(bar_, PBM_GETRANGE, FALSE, 0));
}

std::vector<std::string> ProgressProbe::texts() const {
    std::vector<std::string> out;
    for (const auto& e : events_)
        out.push_back(e.text);
    return out;
}

}  // namespace kvr::test
