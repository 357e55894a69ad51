/*
 * Each catcher installs a CBT hook for its own thread and becomes the thread's current catcher,
 * remembering the one before; its destructor unhooks and restores that one, so catchers nest only
 * when destroyed in reverse order. HookProc records boxes into whichever catcher is current and
 * forgets a window when it is destroyed.
 */
#include "message_box_catcher.h"

namespace kvr::test {

namespace {
// The hook procedure has no user data; the catcher of this thread is found here.
thread_local MessageBoxCatcher* tCatcher = nullptr;

std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}
}  // namespace

MessageBoxCatcher::MessageBoxCatcher() : previous_(tCatcher) {
    tCatcher = this;
    hook_ = SetWindowsHookExA(WH_CBT, &HookProc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
    if (hook_)
        UnhookWindowsHookEx(hook_);
    tCatcher = previous_;
}

LRESULT CALLBACK MessageBoxCatcher::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND && tCatcher) {
        tCatcher->open_.erase(reinterpret_cast<HWND>(wParam));
    } else if (code == HCBT_ACTIVATE && tCatcher) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        char className[32] = {};
        GetClassNameA(box, className, sizeof(className));
        // #32770 is the dialog class message boxes use; insert fails for a box already recorded,
        // so a reactivation adds nothing.
        if (std::string(className) == "#32770" && tCatcher->open_.insert(box).second) {
            tCatcher->boxes_.push_back(
                {WindowText(box), WindowText(GetDlgItem(box, 0xFFFF)), GetWindow(box, GW_OWNER)});
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace kvr::test
