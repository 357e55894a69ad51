#include "owned_dialogs.h"

#include <functional>

#include "deadline.h"
#include "window_text.h"

namespace e2e {

namespace {

// Explorer-style open dialog: the name combo box (its inner edit has the same
// id) and the file-type combo box. The old-style dialog names its field edt1.
constexpr int kExplorerNameField = 0x47C;
constexpr int kOldStyleNameField = 0x480;
constexpr int kFileTypeBox = 0x470;
constexpr int kMessageBoxText = 0xFFFF;
constexpr DWORD kReadyLimitMs = 15000;
constexpr DWORD kCloseLimitMs = 15000;
// How long one answer gets to close the dialog before it is given again.
constexpr DWORD kAnswerLimitMs = 2000;

struct Search {
    HWND owner;
    HWND found;
};

BOOL CALLBACK MatchOwned(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    if (ClassNameOf(window) != "#32770")
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND NameField(HWND chooser) {
    HWND field = GetDlgItem(chooser, kExplorerNameField);
    return field ? field : GetDlgItem(chooser, kOldStyleNameField);
}

bool WaitUntilClosed(HWND window, DWORD limitMs) {
    const Deadline deadline(limitMs);
    while (!deadline.passed()) {
        if (!IsWindow(window) || !IsWindowVisible(window))
            return true;
        Sleep(20);
    }
    return false;
}

// Gives the answer again and again until the dialog closes or the limit passes:
// on a loaded machine a dialog can take a posted button before it has finished
// setting itself up, and then drops it.
bool AnswerUntilClosed(HWND window, const std::function<bool()>& answer) {
    const Deadline deadline(kCloseLimitMs);
    while (!deadline.passed()) {
        if (answer() && WaitUntilClosed(window, kAnswerLimitMs))
            return true;
        if (!IsWindow(window) || !IsWindowVisible(window))
            return true;
        Sleep(50);
    }
    return false;
}

void PressButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

std::optional<OwnedDialog> FindOwnedDialog(HWND owner) {
    Search search{owner, nullptr};
    EnumWindows(MatchOwned, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return std::nullopt;
    OwnedDialog dialog;
    dialog.window = search.found;
    dialog.caption = ReadWindowText(search.found);
    if (NameField(search.found)) {
        dialog.kind = OwnedDialog::Kind::FileChooser;
        if (HWND types = GetDlgItem(search.found, kFileTypeBox))
            dialog.filter = ReadWindowText(types);
    } else if (HWND text = GetDlgItem(search.found, kMessageBoxText)) {
        dialog.kind = OwnedDialog::Kind::MessageBox;
        dialog.text = ReadWindowText(text);
    } else {
        // Shown before its controls were made: not yet a dialog one can answer.
        return std::nullopt;
    }
    return dialog;
}

bool WaitUntilChooserReady(OwnedDialog& chooser) {
    const Deadline deadline(kReadyLimitMs);
    while (!deadline.passed()) {
        if (!IsWindow(chooser.window))
            return false;
        const HWND types = GetDlgItem(chooser.window, kFileTypeBox);
        const HWND name = NameField(chooser.window);
        if (types && name && IsWindowVisible(name)) {
            chooser.filter = ReadWindowText(types);
            if (!chooser.filter.empty())
                return true;
        }
        Sleep(20);
    }
    return false;
}

bool ChooseFile(const OwnedDialog& chooser, const std::string& path) {
    return AnswerUntilClosed(chooser.window, [&] {
        const HWND name = NameField(chooser.window);
        if (!name || !WriteWindowText(name, path) || ReadWindowText(name) != path)
            return false;
        // Posted: the dialog's OK handler returns into the patcher's run, which
        // goes on working inside that same message.
        PressButton(chooser.window, IDOK);
        return true;
    });
}

bool CancelChooser(const OwnedDialog& chooser) {
    return AnswerUntilClosed(chooser.window, [&] {
        PressButton(chooser.window, IDCANCEL);
        return true;
    });
}

bool PressOk(const OwnedDialog& box) {
    return AnswerUntilClosed(box.window, [&] {
        PressButton(box.window, IDOK);
        return true;
    });
}

}  // namespace e2e
