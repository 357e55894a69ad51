#pragma once

// The scrolling text control's state record, apart from the control's public face
// (about_scroller.h): the control's own source and its white-box tests read it.

#include <windows.h>

#include <memory>

#include "controls/about_scroller.h"
#include "win32/unique_handle.h"

// The control's state. There is one record for the whole program, so at most one
// TAboutScroller may exist at a time; the delay outlives each control.
struct ScrollerState {
    HFONT font = nullptr;
    volatile LONG offset = 0;  // image row shown at the top of the client area
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    volatile LONG delay = kDefaultScrollDelay;
    HWND window = nullptr;
    win32::KernelHandle thread;
    DWORD threadId = 0;
    std::unique_ptr<char[]> text;   // kScrollTextCapacity bytes, NUL-terminated
    win32::KernelHandle stopEvent;  // raised by WM_DESTROY to end the thread's pause
};

// The program's one record, shared by the window procedure and the scroll thread.
ScrollerState& AboutScrollerState();
