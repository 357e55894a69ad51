/*
 * Tests the about scroller control, whose text, offset, delay and thread live in one shared
 * ScrollerState that each control points to through GWLP_USERDATA. Each fixture test creates a
 * control and waits for its scroll thread's first step to set the offset to 1. With the delay
 * parked, the test then sets the offset itself and forces a paint to capture exactly one frame. An
 * unsmoothed font keeps every pixel either text or background, so frames can be compared row by
 * row.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "controls/about_scroller.h"
#include "controls/about_scroller_state.h"
#include "ui_support.h"
#include "win32/unique_handle.h"

namespace {

// A second handle to `thread` that can only be waited on, so that the test can see
// it end after the control has let its own handle go.
win32::KernelHandle DuplicateForWaiting(HANDLE thread) {
    HANDLE copy = nullptr;
    // If duplication fails, copy stays null and the returned handle tests false, which the callers
    // assert.
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
    return win32::KernelHandle(copy);
}

constexpr std::uint32_t kGreen = Rgb(0, 255, 0);
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr LONG kParked = 3600000;  // a pause no test outlives: steps come only from the test

class ScrollerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Parked before create(), so the new thread's pause after its first step is already an
        // hour long.
        savedDelay_ = InterlockedExchange(&state().delay, kParked);
        create();
    }
    void TearDown() override {
        if (IsWindow(scroller_))
            DestroyWindow(scroller_);
        InterlockedExchange(&state().delay, savedDelay_);
        // Deleted only after the control is gone, because the control painted with it.
        DeleteObject(font_);
    }

    static ScrollerState& state() { return AboutScrollerState(); }

    // Creates the control and waits for the scroll thread's first step, after which
    // the thread sleeps and the offset is the test's to set.
    void create() {
        scroller_ =
            CreateWindowExA(0, kAboutScrollerClass, "", WS_CHILD | WS_VISIBLE, 10, 10, kWidth,
                            kHeight, host_.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(scroller_, nullptr);
        SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
        SendMessageA(scroller_, SCM_SETCOLORS, RGB(0, 255, 0), RGB(0, 0, 0));
        // Offset 1 marks the thread's first step; from here on only the test moves the offset.
        ASSERT_TRUE(PumpUntil([] { return state().offset == 1; }, 5000));
    }

    Capture showAt(LONG offset) {
        // The paint may also change the offset: painting past the end of a cycle resets it to 0.
        InterlockedExchange(&state().offset, offset);
        InvalidateRect(scroller_, nullptr, FALSE);
        UpdateWindow(scroller_);
        return CaptureClient(scroller_);
    }

    // The height DrawTextA gives the text in the control's font and width.
    int textHeight(const std::string& text) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font_);
        RECT r{0, 0, kWidth, kHeight};
        // DT_CALCRECT over the control's width, so wrapped lines count in the height.
        DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return r.bottom - r.top;
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 60;
    // Unsmoothed, so that every pixel is either the text or the background colour.
    HFONT font_ =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    HostWindow host_{400, 200};
    HWND scroller_ = nullptr;
    LONG savedDelay_ = kDefaultScrollDelay;
};

// The copied fields must equal STATIC's, while the window procedure differs and the control has no
// extra window bytes.
TEST_F(ScrollerTest, ClassIsACopyOfStaticWithItsOwnProcedureAndBrush) {
    WNDCLASSEXA system{};
    WNDCLASSEXA scroller{};
    system.cbSize = scroller.cbSize = sizeof(WNDCLASSEXA);
    ASSERT_TRUE(GetClassInfoExA(nullptr, "STATIC", &system));
    // Registered with instance 0, which stands for the program's module.
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kAboutScrollerClass, &scroller));
    EXPECT_EQ(scroller.style, system.style);
    EXPECT_EQ(scroller.cbClsExtra, system.cbClsExtra);
    EXPECT_EQ(scroller.hCursor, system.hCursor);
    EXPECT_EQ(scroller.cbWndExtra, 0);
    EXPECT_EQ(scroller.hbrBackground, reinterpret_cast<HBRUSH>(16));
    EXPECT_NE(scroller.lpfnWndProc, system.lpfnWndProc);
    // Every control's user data points at the one shared state.
    EXPECT_EQ(GetWindowLongPtrA(scroller_, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&state()));
}

TEST_F(ScrollerTest, MessagesAreNumberedFromUserPlus1000) {
    // WM_USER is 1024, so WM_USER + 1000 is 2024, and the five messages follow in order.
    EXPECT_EQ(SCM_GETTEXTCOLOR, 2024u);
    EXPECT_EQ(SCM_GETBKCOLOR, 2025u);
    EXPECT_EQ(SCM_SETCOLORS, 2026u);
    EXPECT_EQ(SCM_SETDELAY, 2027u);
    EXPECT_EQ(SCM_STEP, 2028u);
}

TEST_F(ScrollerTest, ColourMessagesReturnWhatWasSet) {
    DestroyWindow(scroller_);
    create();
    // A new control starts in the system's button colours.
    SendMessageA(scroller_, SCM_SETCOLORS, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
    struct Case {
        COLORREF text, back;
    };
    // Each case sets both colours, expecting 0 back, then reads each one back unchanged; the last
    // case tries white text on a zero background.
    for (const Case& c : {Case{RGB(0, 255, 0), RGB(0, 0, 0)},
                          Case{RGB(1, 2, 3), RGB(250, 251, 252)}, Case{0x00FFFFFF, 0}}) {
        EXPECT_EQ(SendMessageA(scroller_, SCM_SETCOLORS, c.text, c.back), 0);
        EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, SCM_GETTEXTCOLOR, 0, 0)), c.text);
        EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, SCM_GETBKCOLOR, 0, 0)), c.back);
    }
}

TEST(ScrollerCreation, StartsInTheSystemButtonColours) {
    HostWindow host(300, 100);
    // Made without the fixture, so no SCM_SETCOLORS has touched its colours.
    HWND scroller = CreateWindowExA(0, kAboutScrollerClass, "", WS_CHILD, 0, 0, 50, 20, host.get(),
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller, SCM_GETTEXTCOLOR, 0, 0)),
              GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller, SCM_GETBKCOLOR, 0, 0)),
              GetSysColor(COLOR_BTNFACE));
    DestroyWindow(scroller);
}

// Offset 0 is blank, and each offset from 1 to T + H moves the picture up one row; painting at T +
// H + 1 wraps to 0. If T were 48, with H 60, a cycle would be offsets 0 to 108, 109 frames.
TEST_F(ScrollerTest, OneCycleIsTextPlusHeightPlusOneSteps) {
    const std::string text = "First line\r\nSecond line\r\nThird & last";
    SetWindowTextA(scroller_, text.c_str());
    const int t = textHeight(text);
    const int h = kHeight;
    ASSERT_GT(t, 0);

    Capture previous = showAt(0);
    EXPECT_TRUE(previous.isOnly(kBlack)) << "offset 0 shows the blank band above the text";
    bool textSeen = false;
    for (int offset = 1; offset <= t + h; ++offset) {
        Capture now = showAt(offset);
        // One step moves the picture up by exactly one row.
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(now.at(x, y), previous.at(x, y + 1)) << "offset " << offset;
        ASSERT_TRUE(now.isOnlyEither(kGreen, kBlack)) << "offset " << offset;
        textSeen = textSeen || now.contains(kGreen);
        previous = std::move(now);
    }
    EXPECT_TRUE(textSeen);
    EXPECT_TRUE(previous.isOnly(kBlack)) << "at T + H the text has just left the top edge";
    // Painting at T + H leaves the offset where it was.
    EXPECT_EQ(state().offset, t + h);

    EXPECT_TRUE(showAt(t + h + 1).isOnly(kBlack));
    EXPECT_EQ(state().offset, 0) << "a paint beyond T + H starts over at 0";
}

TEST_F(ScrollerTest, TextComesInAtTheBottomEdge) {
    SetWindowTextA(scroller_, "Credits");
    const int t = textHeight("Credits");
    // At offset H the text's first row is the top row of the control; at offset 1
    // only its first row could show, at the bottom edge.
    bool greenInTop = false;
    // At offset o the text's first row is at y = H - o: at 60 it is row 0, so some row among the
    // first T rows shows text.
    Capture top = showAt(kHeight);
    for (int y = 0; y < t; ++y)
        greenInTop = greenInTop || !top.rowIsOnly(y, kBlack);
    EXPECT_TRUE(greenInTop);
    // At offset 30 the text starts at row 30, so rows 0 to 29 must be background.
    Capture entering = showAt(kHeight / 2);
    for (int y = 0; y < kHeight / 2; ++y)
        EXPECT_TRUE(entering.rowIsOnly(y, kBlack)) << y;
}

TEST_F(ScrollerTest, TextBeyond8191BytesIsKeptAsWindowTextButDoesNotScroll) {
    std::string text;
    // Lines are added until the text is past 8591 bytes, well beyond 8191.
    for (int line = 0; text.size() < 8191 + 400; ++line)
        text += "credit line " + std::to_string(line) + " of many\r\n";
    SetWindowTextA(scroller_, text.c_str());

    EXPECT_EQ(GetWindowTextLengthA(scroller_), static_cast<int>(text.size()));
    std::string back(text.size() + 1, '\0');
    GetWindowTextA(scroller_, back.data(), static_cast<int>(back.size()));
    EXPECT_EQ(back.c_str(), text);

    // The height of the part that scrolls is measured from the first 8191 bytes only.
    const int scrolled = textHeight(text.substr(0, 8191));
    ASSERT_LT(scrolled, textHeight(text));
    // Were the whole text drawn, the lines after byte 8191 would show here.
    EXPECT_TRUE(showAt(scrolled + kHeight).isOnly(kBlack));
    // The cycle wraps one offset past the 8191-byte height, not the full text's.
    showAt(scrolled + kHeight + 1);
    EXPECT_EQ(state().offset, 0);
}

TEST_F(ScrollerTest, EmptyTextShowsOnlyTheBackground) {
    for (const char* text : {"", "\r\n", static_cast<const char*>(nullptr)}) {
        // A null text pointer is the empty text, as for any window.
        SendMessageA(scroller_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        // Every offset tried, including ones beyond a cycle, must show only the background.
        for (LONG offset : {0, 1, kHeight / 2, kHeight, kHeight + 1, 3 * kHeight})
            EXPECT_TRUE(showAt(offset).isOnly(kBlack)) << "offset " << offset;
    }
}

TEST_F(ScrollerTest, NewColoursShowAtTheNextStep) {
    SetWindowTextA(scroller_, "WWWWWWWW");
    ASSERT_TRUE(showAt(kHeight).contains(kGreen));
    // Setting colours causes no repaint of its own, so the old green frame stays on screen until a
    // step.
    SendMessageA(scroller_, SCM_SETCOLORS, RGB(255, 0, 0), RGB(0, 0, 255));
    UpdateWindow(scroller_);
    EXPECT_TRUE(CaptureClient(scroller_).contains(kGreen)) << "no repaint of its own";
    // A step invalidates the control, and that paint uses the new colours.
    SendMessageA(scroller_, SCM_STEP, 0, 0);
    UpdateWindow(scroller_);
    Capture after = CaptureClient(scroller_);
    EXPECT_TRUE(after.isOnlyEither(Rgb(255, 0, 0), Rgb(0, 0, 255)));
    EXPECT_TRUE(after.contains(Rgb(255, 0, 0)));
}

TEST_F(ScrollerTest, FontMessagesStoreTheFont) {
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // WM_GETFONT returns the very handle set.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(scroller_, WM_GETFONT, 0, 0)), font);
    RECT dirty{};
    // Valid only because the control had already painted during create(), leaving nothing pending.
    EXPECT_FALSE(GetUpdateRect(scroller_, &dirty, FALSE)) << "lParam 0: no repaint";
    SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    EXPECT_TRUE(GetUpdateRect(scroller_, &dirty, FALSE));
}

TEST_F(ScrollerTest, DelaySurvivesRecreationWhichStartsOverWithANewThread) {
    // SCM_SETDELAY writes the shared state and returns 0.
    EXPECT_EQ(SendMessageA(scroller_, SCM_SETDELAY, kParked + 1, 0), 0);
    EXPECT_EQ(state().delay, kParked + 1);
    showAt(40);
    const win32::KernelHandle oldThread = DuplicateForWaiting(state().thread.get());
    ASSERT_TRUE(oldThread);
    DestroyWindow(scroller_);
    EXPECT_EQ(state().delay, kParked + 1);

    // A new control keeps the delay but gets a new thread and a new text: the old thread has ended
    // and the new one is still running.
    create();
    EXPECT_EQ(state().delay, kParked + 1);
    EXPECT_EQ(state().offset, 1) << "offset 0 at creation, then the first step";
    EXPECT_EQ(WaitForSingleObject(oldThread.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(state().thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_NE(state().text, nullptr);
}

TEST_F(ScrollerTest, DestroyReturnsOnlyAfterTheThreadHasEnded) {
    // The thread sleeps for an hour: only the stop signal can end its pause.
    const win32::KernelHandle thread = DuplicateForWaiting(state().thread.get());
    ASSERT_TRUE(thread);
    DestroyWindow(scroller_);
    // Checked with a zero wait, so DestroyWindow must not return before the thread has ended; the
    // shared text and thread handle are cleared by then.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(state().text, nullptr);
    EXPECT_FALSE(state().thread);
}

TEST_F(ScrollerTest, StepsComeEveryDelayOnTheirOwn) {
    DestroyWindow(scroller_);
    // Set before create() so the new thread steps by itself at this delay; ten steps must come
    // within 10 s without the test moving the offset.
    InterlockedExchange(&state().delay, 5);
    create();
    EXPECT_TRUE(PumpUntil([] { return state().offset >= 10; }, 10000));
}

TEST_F(ScrollerTest, MouseGoesToTheWindowBeneath) {
    // HTTRANSPARENT passes the mouse through, so WindowFromPoint finds the host, and a real click
    // lands there and is counted by the host's buttonDowns.
    EXPECT_EQ(SendMessageA(scroller_, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
    RECT r{};
    GetWindowRect(scroller_, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(centre), host_.get());

    SetCursorPos(centre.x, centre.y);
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return host_.buttonDowns() > 0; }, 3000));
}

}  // namespace
