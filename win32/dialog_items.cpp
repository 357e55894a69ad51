/*
 * Sets a control's text and enables or disables a dialog child control by its id.
 */
#include "win32/dialog_items.h"

namespace win32 {

void SetControlText(HWND control, const char* text) {
    // SendMessage is synchronous, so `text` need only outlive this call.
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void EnableControl(HWND window, int id, bool enabled) {
    EnableWindow(GetDlgItem(window, id), enabled ? TRUE : FALSE);
}

}  // namespace win32
