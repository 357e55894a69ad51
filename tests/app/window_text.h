#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// Text of a window of another process. SendMessageTimeout, not GetWindowText:
// the latter does not ask another process's window for its text, and a plain
// SendMessage would wait for ever on a program stuck in a long call.
std::string ReadWindowText(HWND window);
bool WriteWindowText(HWND window, const std::string& text);

std::string ClassNameOf(HWND window);

}  // namespace e2e
