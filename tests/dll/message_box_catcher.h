#pragma once

// Captures every message box the current thread shows while it is alive and
// closes it at once with OK, so that no test ever waits for a person. A WH_CBT
// hook sees the box when it is activated; its caption and the text of its static
// (id 0xFFFF) are recorded, then a click on OK is posted. A box is activated again
// whenever another program's window on the same display takes the focus from it
// and gives it back (tests run side by side), so each box open is recorded once,
// until it is destroyed.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace kvr::test {

struct CapturedBox {
    std::string caption;
    std::string text;
    HWND owner;
};

class MessageBoxCatcher {
  public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    const std::vector<CapturedBox>& boxes() const { return boxes_; }

  private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook_ = nullptr;
    MessageBoxCatcher* previous_ = nullptr;
    std::vector<CapturedBox> boxes_;
    std::set<HWND> open_;
};

}  // namespace kvr::test
