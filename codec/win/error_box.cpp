/*
 * Shows the library's error message box and builds the missing-input text.
 */
#include "win/error_box.h"

namespace kvr {

void ShowErrorBox(HWND owner, const std::string& text) {
    MessageBoxA(owner, text.c_str(), kErrorCaption, 0);
}

std::string MissingInputText(const char* what, const std::string& path) {
    return std::string(what) + ": \r\n" + path + "\r\nProcess abortred.";
}

}  // namespace kvr
