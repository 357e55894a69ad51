#pragma once

// The two things every window of the program does to its child controls.

#include <windows.h>

namespace win32 {

// Replaces the control's text with WM_SETTEXT (sent, so the control has it on return).
void SetControlText(HWND control, const char* text);

// Enables or disables the child control `id` of `window`.
void EnableControl(HWND window, int id, bool enabled);

}  // namespace win32
