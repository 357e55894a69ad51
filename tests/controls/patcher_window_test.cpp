// The information window as the patcher shows it: opened from the main window's
// "Information" button, modal over it, closed by OK.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "resources/resource_ids.h"
#include "ui_support.h"
#include "win32/process_handles.h"

namespace {

// Search record for the EnumWindows callback: owner and caption go in, and found comes out, null
// if nothing matched.
struct FoundOwned {
    HWND owner;
    const char* caption;
    HWND found;
};

// A named callback, not a lambda: the 32-bit build needs the stdcall convention.
BOOL CALLBACK MatchOwnedDialog(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<FoundOwned*>(data);
    char cls[16]{}, text[64]{};
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, text, sizeof text);
    // A window matches only if it is visible, owned by owner, of the standard dialog class and has
    // exactly the caption. Returning FALSE stops the enumeration at the first match.
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->owner &&
        std::string(cls) == "#32770" && std::string(text) == s->caption) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindOwnedDialog(HWND owner, const char* caption) {
    FoundOwned search{owner, caption, nullptr};
    // EnumWindows walks top-level windows, which include owned dialogs.
    EnumWindows(MatchOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 20 ms. The condition is tested before the clock, so one that is already true returns
// at once; false comes back once limitMs has passed without it.
bool WaitFor(const std::function<bool()>& done, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= limitMs)
            return false;
        Sleep(20);
    }
    return true;
}

class PatcherProcess {
  public:
    PatcherProcess() {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // The path is quoted so spaces in it survive as one argument.
        std::string command = std::string("\"") + PATCHER_EXE + "\"";
        PROCESS_INFORMATION info{};
        // If creation fails, process_ stays empty and started() reports false.
        if (CreateProcessA(PATCHER_EXE, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &info))
            process_ = win32::ProcessHandles(info);
    }
    PatcherProcess(const PatcherProcess&) = delete;
    PatcherProcess& operator=(const PatcherProcess&) = delete;
    // Gives the patcher 10 s to exit, then ends it with code 9, so a failed test leaves no patcher
    // running.
    ~PatcherProcess() {
        if (started() && WaitForSingleObject(process_.process.get(), 10000) != WAIT_OBJECT_0)
            TerminateProcess(process_.process.get(), 9);
    }
    bool started() const { return process_.process.valid(); }
    bool exitsWithin(DWORD ms) const {
        return WaitForSingleObject(process_.process.get(), ms) == WAIT_OBJECT_0;
    }

  private:
    win32::ProcessHandles process_;
};

// Drives the patcher in its own process. Clicks are posted, not sent, so the test thread is not
// held up by the modal loop a click starts in the patcher.
TEST(PatcherInformationWindow, OpensModallyFromTheMainWindowAndClosesWithOk) {
    PatcherProcess patcher;
    ASSERT_TRUE(patcher.started()) << PATCHER_EXE;
    HWND main = nullptr;
    // The main window is found by the dialog class and the patcher's caption, allowing 30 s for
    // startup.
    ASSERT_TRUE(
        WaitFor([&] { return (main = FindWindowA("#32770", PATCHER_CAPTION)) != nullptr; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }, 10000));

    PostMessageA(GetDlgItem(main, IDC_INFORMATION), BM_CLICK, 0, 0);
    HWND info = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (info = FindOwnedDialog(main, "Information")) != nullptr; }, 10000));
    EXPECT_FALSE(IsWindowEnabled(main)) << "the main window takes no input meanwhile";

    // Long enough for the first lines of the credits to scroll in from the bottom.
    Sleep(2500);
    RECT frame{};
    GetWindowRect(info, &frame);
    const Capture shot = CaptureScreenRect(frame);
    EXPECT_TRUE(WriteBmp(shot, "patcher_information_window.bmp"));
    EXPECT_TRUE(shot.contains(Rgb(0, 255, 0))) << "credits scrolling in green";

    PostMessageA(GetDlgItem(info, IDC_INFO_OK), BM_CLICK, 0, 0);
    // After OK, the window must be destroyed and the main window enabled again.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(info); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 10000));

    PostMessageA(main, WM_CLOSE, 0, 0);
    // Closing the main window must end the patcher within 10 s.
    EXPECT_TRUE(patcher.exitsWithin(10000));
}

}  // namespace
