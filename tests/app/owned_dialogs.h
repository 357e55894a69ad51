#pragma once

// The modal windows the patcher shows over its main window: the open-file
// dialog and message boxes. Both are "#32770" windows owned by the main window.

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

struct OwnedDialog {
    enum class Kind { FileChooser, MessageBox };
    HWND window = nullptr;
    Kind kind = Kind::MessageBox;
    std::string caption;
    std::string text;    // message box: its text (Static 0xFFFF)
    std::string filter;  // file chooser: the shown file-type entry
};

// The visible owned dialog of `owner`, if one shows now.
std::optional<OwnedDialog> FindOwnedDialog(HWND owner);

// Types the path into the chooser's name field and presses Open; true when the
// dialog then closed within the limit.
bool ChooseFile(const OwnedDialog& chooser, const std::string& path);
bool CancelChooser(const OwnedDialog& chooser);
// Presses OK; true when the box then closed within the limit.
bool PressOk(const OwnedDialog& box);

}  // namespace e2e
