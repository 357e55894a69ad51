#include "owned_dialogs.h"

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
constexpr DWORD kCloseLimitMs = 15000;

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

bool WaitUntilClosed(HWND window) {
    const Deadline deadline(kCloseLimitMs);
    while (!deadline.passed()) {
        if (!IsWindow(window) || !IsWindowVisible(window))
            return true;
        Sleep(20);
    }
    return false;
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
    } else {
        dialog.kind = OwnedDialog::Kind::MessageBox;
        if (HWND text = GetDlgItem(search.found, kMessageBoxText))
            dialog.text = ReadWindowText(text);
    }
    return dialog;
}

bool ChooseFile(const OwnedDialog& chooser, const std::string& path) {
    if (!WriteWindowText(NameField(chooser.window), path))
        return false;
    // Posted: the dialog's OK handler returns into the patcher's run, which goes
    // on working inside that same message.
    PostMessageA(chooser.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser.window, IDOK)));
    return WaitUntilClosed(chooser.window);
}

bool CancelChooser(const OwnedDialog& chooser) {
    PostMessageA(chooser.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser.window, IDCANCEL)));
    return WaitUntilClosed(chooser.window);
}

bool PressOk(const OwnedDialog& box) {
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
    return WaitUntilClosed(box.window);
}

}  // namespace e2e
