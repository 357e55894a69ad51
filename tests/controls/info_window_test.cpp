/*
 * Checks the information window two ways: by parsing the INFO_WINDOW dialog resource of the test
 * program and comparing it with an expected table, and by running the real modal window under a
 * timer-driven script. ReadName, AlignDword and ReadInfoTemplate walk the classic dialog template
 * field by field, and the template test compares each control's geometry, id, class and text.
 * ModalScript runs its steps from a thread timer that fires inside ShowInformationWindow's modal
 * loop, so each step acts on the open window. InfoWindowTest parks the shared scroller delay so
 * the credits stay still after the scroll thread's first step, and restores it afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/about_scroller.h"
#include "controls/about_scroller_state.h"
#include "controls/controls.h"
#include "controls/info_window.h"
#include "controls/resource_text.h"
#include "resources/info_window_texts.h"
#include "resources/resource_ids.h"
#include "ui_support.h"

namespace {

// ---- The template as the resource holds it ----

struct TemplateItem {
    // The fixed fields of one dialog item, plus its class and text read from the variable part.
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    std::string className;
    std::string text;
};

struct DialogTemplate {
    // True when the resource is in the extended form, which this reader does not parse. All other
    // fields then keep their defaults.
    bool extended = false;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    bool hasMenu = false, hasClass = false;
    std::string caption;
    WORD pointSize = 0;
    std::string face;
    std::vector<TemplateItem> items;
};

// Reads a sz_Or_Ord field: 0xFFFF then an atom (class names), or a UTF-16 string.
std::string ReadName(const WORD*& p) {
    // The ordinal form takes two WORDs, and only atoms 0x80 and 0x82 get names here, others
    // becoming "#n". A string is narrowed by casting each UTF-16 unit to char, so only ASCII comes
    // through intact. A lone zero WORD, for no menu or class, gives "" and consumes one WORD; in
    // every case p ends just past the field.
    if (*p == 0xFFFF) {
        const WORD atom = p[1];
        p += 2;
        switch (atom) {
            case 0x80:
                return "BUTTON";
            case 0x82:
                return "STATIC";
            default:
                return "#" + std::to_string(atom);
        }
    }
    std::string name;
    while (*p)
        name += static_cast<char>(*p++);
    ++p;
    return name;
}

const WORD* AlignDword(const WORD* p) {
    // Rounds up to a multiple of 4: an address ending 0x1006 becomes 0x1008, while 0x1008 stays.
    // Each item template starts on a DWORD boundary.
    return reinterpret_cast<const WORD*>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~ULONG_PTR{3});
}

DialogTemplate ReadInfoTemplate() {
    DialogTemplate t;
    // Looked up in the running module, so the dialog must be linked into the test executable
    // itself.
    HRSRC found = FindResourceA(nullptr, "INFO_WINDOW", MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found)
        return t;
    const auto* dlg = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found)));
    // The extended form begins with a version WORD of 1 followed by 0xFFFF, so a second WORD of
    // 0xFFFF marks it.
    t.extended = reinterpret_cast<const WORD*>(dlg)[1] == 0xFFFF;
    if (t.extended)
        return t;
    t.style = dlg->style;
    t.x = dlg->x, t.y = dlg->y, t.cx = dlg->cx, t.cy = dlg->cy;
    // Menu, class and caption follow the fixed header, then point size and face when DS_SETFONT is
    // set.
    const WORD* p = reinterpret_cast<const WORD*>(dlg + 1);
    // The flag is read before ReadName consumes the field; a zero WORD there means none.
    t.hasMenu = *p != 0;
    ReadName(p);
    t.hasClass = *p != 0;
    ReadName(p);
    t.caption = ReadName(p);
    if (t.style & DS_SETFONT) {
        t.pointSize = *p++;
        t.face = ReadName(p);
    }
    for (int i = 0; i < dlg->cdit; ++i) {
        p = AlignDword(p);
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        // The class and text are filled in below from the data after the fixed part.
        TemplateItem out{item->style, item->x, item->y, item->cx, item->cy, item->id, {}, {}};
        p = reinterpret_cast<const WORD*>(item + 1);
        out.className = ReadName(p);
        out.text = ReadName(p);
        // The creation-data field is a WORD holding a byte count, then that many bytes: a count of
        // 0 skips just the count word, and a count of 4 skips three WORDs.
        p += 1 + *p / 2;  // creation data
        t.items.push_back(out);
    }
    return t;
}

TEST(InfoWindowTemplate, IsThePlainDialogOfTheTable) {
    const DialogTemplate t = ReadInfoTemplate();
    ASSERT_FALSE(t.extended);
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                          DS_CENTER | DS_SETFONT));
    EXPECT_EQ(t.cx, 250);
    EXPECT_EQ(t.cy, 150);
    EXPECT_FALSE(t.hasMenu);
    EXPECT_FALSE(t.hasClass);
    EXPECT_EQ(t.caption, "Information");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.face, "MS Sans Serif");

    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD creditLine = child | WS_GROUP | SS_CENTER | SS_NOTIFY;
    // In template order. The credit statics carry id 0xFFFF, and the link's text is the address
    // constant itself.
    const std::vector<TemplateItem> expected = {
        {child | WS_TABSTOP | BS_PUSHBUTTON, 95, 133, 60, 14, IDC_INFO_OK, "BUTTON", "OK"},
        {child, 7, 6, 236, 96, IDC_INFO_SCROLLER, "TAboutScroller", ""},
        {creditLine, 0, 105, 250, 8, 0xFFFF, "STATIC", INFO_CREDIT_TOOL},
        {creditLine, 0, 113, 250, 8, 0xFFFF, "STATIC", INFO_CREDIT_RIGHTS},
        {child | WS_TABSTOP, 55, 121, 140, 8, IDC_INFO_LINK, "AHyperlinkWndClassEx",
         kInfoLinkAddress},
    };
    // Asserted first, so the loop below never indexes past either vector.
    ASSERT_EQ(t.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateItem& a = t.items[i];
        const TemplateItem& e = expected[i];
        EXPECT_EQ(a.style, e.style) << "item " << i;
        EXPECT_EQ(a.x, e.x) << "item " << i;
        EXPECT_EQ(a.y, e.y) << "item " << i;
        EXPECT_EQ(a.cx, e.cx) << "item " << i;
        EXPECT_EQ(a.cy, e.cy) << "item " << i;
        EXPECT_EQ(a.id, e.id) << "item " << i;
        // windres stores class names upper-cased; window classes match regardless of case.
        EXPECT_EQ(lstrcmpiA(a.className.c_str(), e.className.c_str()), 0)
            << "item " << i << ": " << a.className;
        EXPECT_EQ(a.text, e.text) << "item " << i;
    }
}

// ---- The window, run modally with a script of steps ----

// Runs the information window over `owner`; every timer tick (50 ms) runs the next
// step on the open window. A window still open 5 s after the last step is ended and
// reported. Returns how many steps ran.
class ModalScript {
  public:
    using Step = std::function<void(HWND dialog)>;

    // current_ points at this stack object only while ShowInformationWindow runs its modal loop,
    // which dispatches the window-less timer to Tick. The result is next_, the number of steps
    // started.
    static size_t Run(HWND owner, std::vector<Step> steps, bool* timedOut) {
        ModalScript script(std::move(steps));
        current_ = &script;
        // With no window, SetTimer ignores the id 0 passed and returns a new one, which KillTimer
        // needs.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
        ShowInformationWindow(GetModuleHandleA(nullptr), owner);
        KillTimer(nullptr, timer);
        current_ = nullptr;
        *timedOut = script.timedOut_;
        return script.next_;
    }

  private:
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // Finds the dialog each tick by the standard dialog class and caption, and does nothing until
    // it is visible. Each tick runs at most one step. Once all steps have run, a window still open
    // more than 5 s later is ended and marked as timed out. lastStep_ starts at construction, so
    // an empty script times out 5 s after Run begins.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* s = current_;
        if (!s || s->busy_)
            return;  // a step that pumps messages must not re-enter
        HWND dialog = FindWindowA("#32770", "Information");
        if (!dialog || !IsWindowVisible(dialog))
            return;
        s->busy_ = true;
        if (s->next_ < s->steps_.size()) {
            s->steps_[s->next_++](dialog);
            // Timed from the end of the latest step, so a step that pumps messages for a while
            // does not use up the 5 s.
            s->lastStep_ = GetTickCount();
        } else if (GetTickCount() - s->lastStep_ > 5000) {
            s->timedOut_ = true;
            EndDialog(dialog, 0);
        }
        s->busy_ = false;
    }

    // Static because a timer callback receives no user pointer; only one script can run at a time.
    static inline ModalScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD lastStep_ = GetTickCount();
    bool busy_ = false;
    bool timedOut_ = false;
};

// 3,600,000 ms is one hour: after its first step, the scroll thread waits longer than any test
// runs.
constexpr LONG kParked = 3600000;

class InfoWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The previous delay is kept for TearDown, because the delay lives in shared state that
        // outlasts each window.
        savedDelay_ = InterlockedExchange(&AboutScrollerState().delay, kParked);
    }
    void TearDown() override { InterlockedExchange(&AboutScrollerState().delay, savedDelay_); }

    size_t run(std::vector<ModalScript::Step> steps) {
        bool timedOut = false;
        const size_t ran = ModalScript::Run(owner_.get(), std::move(steps), &timedOut);
        // A window that had to be ended by the timeout fails the test even though Run still
        // returns normally.
        EXPECT_FALSE(timedOut) << "the window did not close";
        return ran;
    }

    // Sent, not posted, so the command has been handled before the step returns.
    static void Press(HWND dialog, WPARAM command) { SendMessageA(dialog, WM_COMMAND, command, 0); }

    HostWindow owner_{200, 100};
    LONG savedDelay_ = kDefaultScrollDelay;
};

// Enter (IDOK), Esc (IDCANCEL) and a click notification from a credit line (id 0xFFFF) are sent in
// turn. Step four records whether the window is still visible, and step five closes it, so all
// five steps must run.
TEST_F(InfoWindowTest, EnterEscAndCreditLineCommandsDoNotCloseIt) {
    bool stillOpen = false;
    const size_t ran = run({
        [](HWND d) { Press(d, IDOK); },
        [](HWND d) { Press(d, IDCANCEL); },
        [](HWND d) { Press(d, MAKEWPARAM(0xFFFF, STN_CLICKED)); },
        [&](HWND d) { stillOpen = IsWindowVisible(d) != FALSE; },
        [](HWND d) { PostMessageA(d, WM_COMMAND, IDC_INFO_OK, 0); },
    });
    EXPECT_EQ(ran, 5u);
    EXPECT_TRUE(stillOpen);
}

// Each of the three closers runs in its own opening. The first step checks that the owner is
// disabled while the window is modal, and after Run returns the owner must be enabled again.
TEST_F(InfoWindowTest, OkButtonAndCloseBoxCloseIt) {
    const std::vector<ModalScript::Step> closers = {
        [](HWND d) { PostMessageA(GetDlgItem(d, IDC_INFO_OK), BM_CLICK, 0, 0); },
        [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_INFO_OK, BN_CLICKED), 0); },
        [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); },
    };
    for (const auto& close : closers) {
        bool ownerDisabled = false;
        EXPECT_EQ(run({[&](HWND) { ownerDisabled = !IsWindowEnabled(owner_.get()); }, close}), 2u);
        EXPECT_TRUE(ownerDisabled) << "the owner takes no input while the window is open";
        EXPECT_TRUE(IsWindowEnabled(owner_.get()));
    }
}

// One step gathers the texts, the link's address property and the big icon, paints one frame of
// the scroller and saves a screenshot. The second step closes the window.
TEST_F(InfoWindowTest, ShowsTheCreditsGreenOnBlackAndTheLinkWithItsAddress) {
    std::string scrollerText, linkText;
    const void* linkAddress = nullptr;
    HICON icon = nullptr;
    Capture credits;
    run({
        [&](HWND d) {
            HWND scroller = GetDlgItem(d, IDC_INFO_SCROLLER);
            HWND link = GetDlgItem(d, IDC_INFO_LINK);
            char buffer[1024]{};
            GetWindowTextA(scroller, buffer, sizeof buffer);
            scrollerText = buffer;
            GetWindowTextA(link, buffer, sizeof buffer);
            linkText = buffer;
            linkAddress = GetPropA(link, "LINKCURSOR");
            icon = reinterpret_cast<HICON>(SendMessageA(d, WM_GETICON, ICON_BIG, 0));
            // Scrolled so that the credits' first line is at the top edge.
            RECT client{};
            GetClientRect(scroller, &client);
            InterlockedExchange(&AboutScrollerState().offset, client.bottom);
            InvalidateRect(scroller, nullptr, FALSE);
            UpdateWindow(scroller);
            credits = CaptureClient(scroller);
            RECT frame{};
            GetWindowRect(d, &frame);
            // Written for inspection only; the result is not checked.
            WriteBmp(CaptureScreenRect(frame), "info_window.bmp");
        },
        [](HWND d) { PostMessageA(d, WM_COMMAND, IDC_INFO_OK, 0); },
    });
    // The scroller's window text must be the credits resource byte for byte.
    EXPECT_EQ(scrollerText, LoadResourceText(nullptr, MAKEINTRESOURCEA(IDR_CREDITS), "BINRES"));
    EXPECT_EQ(linkText, kInfoLinkAddress);
    // Compared as pointers: the link must hold the very constant the window passes, not a copy.
    EXPECT_EQ(linkAddress, static_cast<const void*>(kInfoLinkAddress));
    EXPECT_EQ(icon, LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
    // The system may smooth the dialog font: the edges are darker greens, never
    // another hue.
    EXPECT_TRUE(credits.isOnlyShadesOf(Rgb(0, 255, 0)));
    EXPECT_TRUE(credits.contains(Rgb(0, 255, 0)));
}

TEST_F(InfoWindowTest, OpeningAgainStartsTheCreditsFromTheTop) {
    // The first opening moves the offset away from the start, to 120, before closing.
    run({
        [](HWND) { InterlockedExchange(&AboutScrollerState().offset, 120); },
        [](HWND d) { PostMessageA(d, WM_COMMAND, IDC_INFO_OK, 0); },
    });
    LONG offsetAtReopen = -1;
    Capture top;
    run({
        [&](HWND d) {
            offsetAtReopen = AboutScrollerState().offset;
            HWND scroller = GetDlgItem(d, IDC_INFO_SCROLLER);
            InvalidateRect(scroller, nullptr, FALSE);
            UpdateWindow(scroller);
            top = CaptureClient(scroller);
        },
        [](HWND d) { PostMessageA(d, WM_COMMAND, IDC_INFO_OK, 0); },
    });
    // Read on the first tick of the second opening, before any later step could move it.
    EXPECT_EQ(offsetAtReopen, 1) << "0 at creation, then the thread's first step";
    // Offset 1 still shows only the blank band, so the whole frame is background.
    EXPECT_TRUE(top.isOnly(Rgb(0, 0, 0))) << "the blank band above the credits";
}

// The delay is unparked so the scroll thread really steps while the window is open. After one
// warm-up opening, 20 more must leave the GDI count unchanged. The counts are printed even when
// the test passes.
TEST_F(InfoWindowTest, OpeningAndClosingManyTimesKeepsTheGdiObjectCount) {
    InterlockedExchange(&AboutScrollerState().delay, kDefaultScrollDelay);
    auto openAndClose = [&] {
        run({
            [](HWND) { PumpFor(100); },  // a few steps scroll by
            [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); },
        });
    };
    openAndClose();  // first use fills the system's caches
    const int before = GdiObjectCount();
    for (int i = 0; i < 20; ++i)
        openAndClose();
    const int after = GdiObjectCount();
    std::printf("GDI objects before 20 openings: %d, after: %d\n", before, after);
    EXPECT_EQ(after, before);
}

}  // namespace
