#pragma once

// Registering and unregistering the custom controls at program start and end.

#include <windows.h>

// The information window and the two custom controls it hosts.

// Registers TAboutScroller and AHyperlinkWndClassEx; called once at program start,
// before any window exists.
void RegisterControlClasses(HINSTANCE instance);
// Unregisters TAboutScroller at program end (the hyperlink class ends with the program).
void UnregisterControlClasses(HINSTANCE instance);
// Runs the information window (template INFO_WINDOW) modally over `owner`.
void ShowInformationWindow(HINSTANCE instance, HWND owner);
