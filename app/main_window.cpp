#include "app/main_window.h"

#include "app/own_patch.h"
#include "app/patch_run.h"
#include "controls/controls.h"
#include "resources/resource_ids.h"
#include "win32/dialog_items.h"

namespace patcher {

namespace {

using win32::EnableControl;
using win32::SetControlText;

// The window's own bookkeeping lives in its DWLP_USER slot. The codec library pumps
// the thread's messages while it works, so this procedure is re-entered during a
// patch run: a second run there would share the first one's temporary folders, and
// the quit request of a close would be swallowed by that pump.
constexpr LONG_PTR kRunUnderWay = 1;
constexpr LONG_PTR kClosePending = 2;

LONG_PTR Flags(HWND window) {
    return GetWindowLongPtrA(window, DWLP_USER);
}
void SetFlags(HWND window, LONG_PTR flags) {
    SetWindowLongPtrA(window, DWLP_USER, flags);
}

void OnInitDialog(HWND window) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(instance, "MAINICON")));
    // The patch's own texts replace the template's, which the shipped patch shares.
    if (const std::string& caption = ThisPatch().caption(); !caption.empty())
        SetWindowTextA(window, caption.c_str());
    if (const std::string& step = ThisPatch().versionStep(); !step.empty())
        SetControlText(GetDlgItem(window, IDC_VERSION_STEP), step.c_str());
    SetControlText(GetDlgItem(window, IDC_STATUS), "Status: Idle");
    EnableControl(window, IDC_STATUS, false);
    EnableControl(window, IDC_PERCENT, false);
}

void OnApplyPatch(HWND window) {
    SetFlags(window, kRunUnderWay);
    RunPatch(window);
    const bool closePending = (Flags(window) & kClosePending) != 0;
    SetFlags(window, 0);
    if (closePending) {
        PostQuitMessage(0);
    }
}

void OnCommand(HWND window, int id) {
    if ((Flags(window) & kRunUnderWay) != 0) {
        return;
    }
    if (id == IDC_INFORMATION) {
        ShowInformationWindow(
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), window);
    } else if (id == IDC_APPLY_PATCH) {
        OnApplyPatch(window);
    }
}

void OnCloseRequest(HWND window) {
    if ((Flags(window) & kRunUnderWay) != 0) {
        SetFlags(window, Flags(window) | kClosePending);
        return;
    }
    PostQuitMessage(0);
}

}  // namespace

// Returns 0 for every message so that the dialog manager's default handling always
// follows; in particular it then leaves the keyboard focus alone after WM_INITDIALOG.
INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(window);
            break;
        case WM_COMMAND:
            // Only the control id counts; IDOK and IDCANCEL (Enter, Esc) do nothing.
            OnCommand(window, LOWORD(wParam));
            break;
        case WM_CLOSE:
            OnCloseRequest(window);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace patcher
