#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// Copies what the screen shows inside the window's rectangle (dialogs on top of
// it included) into a 24-bit BMP file. Reading the screen rather than asking the
// window to print itself shows the controls exactly as the user sees them.
bool SaveWindowScreenshot(HWND window, const std::string& bmpPath);

}  // namespace e2e
