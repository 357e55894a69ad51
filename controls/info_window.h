#pragma once

// The information window and its dialog procedure.

#include <windows.h>

// The information window (template INFO_WINDOW): scrolling credits, two credit
// lines, the web link and OK. Closed only by OK (4001) or WM_CLOSE; Enter and Esc
// do nothing. Always returns 0.
INT_PTR CALLBACK InfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The address attached to the link control: the same text as the control's template
// text, alive for the whole run as the control keeps only the pointer.
extern const char kInfoLinkAddress[];
