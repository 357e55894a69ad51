#pragma once

// The hyperlink control of the information window (AHyperlinkWndClassEx).

#include <windows.h>

// AHyperlinkWndClassEx: one line of text, centred, black on the button face; blue and
// underlined with a hand pointer while the mouse is over it (the control holds the
// mouse capture exactly then); a left or right button-up opens its address with the
// shell's "open" verb.

inline constexpr char kHyperlinkClass[] = "AHyperlinkWndClassEx";
// Name of the window property that holds the address, and of the cursor resource.
inline constexpr char kLinkProperty[] = "LINKCURSOR";

// Draws the control at once in the colour wParam (a COLORREF), straight into its
// window DC: the hover change is shown outside the system's paint cycle, where
// nothing is invalid. The control sends it to itself; returns 0.
inline constexpr UINT HLM_DRAWNOW = WM_USER + 1;

// Registered once at start-up with the program's module; never unregistered.
void RegisterHyperlinkClass(HINSTANCE program);

// Attaches `address` to the control. Only the pointer is kept: the text must outlive
// the window. Returns SetPropA's result.
BOOL SetLinkAddress(HWND window, const char* address);
