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

// The visible owned dialog of `owner`, if one shows now and has made the
// controls that tell a chooser (its name field) from a message box (its text).
std::optional<OwnedDialog> FindOwnedDialog(HWND owner);

// Waits until the chooser has set itself up: its name field shows and its
// file-type box holds the filter, which it then stores in `chooser.filter`.
// False when that did not happen within the limit or the dialog went away.
bool WaitUntilChooserReady(OwnedDialog& chooser);

// Types the path into the chooser's name field, checks that the field holds
// it, and presses Open, again until the dialog closes; true when it closed
// within the limit.
bool ChooseFile(const OwnedDialog& chooser, const std::string& path);
bool CancelChooser(const OwnedDialog& chooser);
// Each presses its button until the dialog closes; true when it closed within
// the limit.
bool PressOk(const OwnedDialog& box);

}  // namespace e2e
