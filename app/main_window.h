#pragma once

// The patcher's main window and its dialog procedure.

#include <windows.h>

// The main window (template MAIN_WINDOW).

namespace patcher {

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace patcher
