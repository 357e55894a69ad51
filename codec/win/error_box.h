#pragma once

#include <windows.h>

#include <string>

namespace kvr {

inline constexpr const char* kErrorCaption = "Error has occured";

// The library's one form of message: owned by the caller's window, OK only, no
// icon; waits for the user.
void ShowErrorBox(HWND owner, const std::string& text);

// "<words>: \r\n<path>\r\nProcess abortred." for a missing input.
std::string MissingInputText(const char* what, const std::string& path);

}  // namespace kvr
