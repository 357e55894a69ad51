/*
 * Prepares the information window when the dialog starts, with its icon, the scroller's colours
 * and credits text and the link's address, and ends the dialog on the OK control or WM_CLOSE.
 */
#include "controls/info_window.h"

#include <string>

#include "controls/about_scroller.h"
#include "controls/hyperlink.h"
#include "controls/resource_text.h"
#include "resources/info_window_texts.h"
#include "resources/resource_ids.h"

const char kInfoLinkAddress[] = INFO_LINK_ADDRESS;

namespace {

void OnInitDialog(HWND window) {
    auto program = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(program, "MAINICON")));
    SendDlgItemMessageA(window, IDC_INFO_SCROLLER, SCM_SETCOLORS, RGB(0, 255, 0), RGB(0, 0, 0));
    // A missing or empty BINRES resource yields an empty string, so the scroller then gets empty
    // text.
    const std::string credits = LoadResourceText(nullptr, MAKEINTRESOURCEA(IDR_CREDITS), "BINRES");
    SetDlgItemTextA(window, IDC_INFO_SCROLLER, credits.c_str());
    // Static storage keeps the kept pointer valid.
    SetLinkAddress(GetDlgItem(window, IDC_INFO_LINK), kInfoLinkAddress);
}

}  // namespace

INT_PTR CALLBACK InfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(window);
            break;
        case WM_COMMAND:
            // IDOK and IDCANCEL (Enter, Esc) fall through to nothing on purpose.
            if (LOWORD(wParam) == IDC_INFO_OK)
                EndDialog(window, 0);
            break;
        case WM_CLOSE:
            EndDialog(window, 0);
            break;
    }
    // Returning 0 leaves every message to the default dialog handling.
    return 0;
}
