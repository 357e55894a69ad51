#pragma once

// The scrolling text control of the information window (TAboutScroller).

#include <windows.h>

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

// Registered once at start-up (before any window exists), unregistered at exit;
// both with instance 0, as the class is a copy of the system STATIC class.
bool RegisterAboutScrollerClass();
void UnregisterAboutScrollerClass();
