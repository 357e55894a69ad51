#pragma once

#include <windows.h>

// The main window (template MAIN_WINDOW) and the two operations through which the
// patch run drives it.

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Replaces the control's text with WM_SETTEXT.
void SetControlText(HWND control, const char* text);

// Enables or disables the child control `id` of `window`.
void EnableControl(HWND window, int id, bool enabled);
