#pragma once

#include <windows.h>

#include <memory>

#include "kernel_handle.h"

// TAboutScroller: a child control that scrolls its text upward, one pixel row per
// step, driven by a thread of its own. Each line is centred; text and background
// colours are the caller's. The control is transparent to the mouse.

inline constexpr char kAboutScrollerClass[] = "TAboutScroller";

inline constexpr UINT SCM_GETTEXTCOLOR = WM_USER + 1000;  // -> text colour
inline constexpr UINT SCM_GETBKCOLOR = WM_USER + 1001;    // -> background colour
inline constexpr UINT SCM_SETCOLORS = WM_USER + 1002;     // wParam text, lParam background
inline constexpr UINT SCM_SETDELAY = WM_USER + 1003;      // wParam milliseconds per step
inline constexpr UINT SCM_STEP = WM_USER + 1004;          // posted by the scroll thread

inline constexpr LONG kDefaultScrollDelay = 75;
inline constexpr int kScrollTextCapacity = 8192;  // 8191 bytes and the NUL

// The control's state. There is one record for the whole program, so at most one
// TAboutScroller may exist at a time; the delay outlives each control.
struct ScrollerState {
    HFONT font = nullptr;
    volatile LONG offset = 0;  // image row shown at the top of the client area
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    volatile LONG delay = kDefaultScrollDelay;
    HWND window = nullptr;
    KernelHandle thread;
    DWORD threadId = 0;
    std::unique_ptr<char[]> text;  // kScrollTextCapacity bytes, NUL-terminated
    KernelHandle stopEvent;        // raised by WM_DESTROY to end the thread's pause
};

// The program's one record. Exposed so tests can place the offset exactly.
ScrollerState& AboutScrollerState();

// Registered once at start-up (before any window exists), unregistered at exit;
// both with instance 0, as the class is a copy of the system STATIC class.
bool RegisterAboutScrollerClass();
void UnregisterAboutScrollerClass();
