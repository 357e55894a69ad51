/*
 * Exercises the hyperlink window class inside a host window, with a fresh control made for each
 * test in SetUp. Tests drive it with posted or sent messages or by moving the real mouse pointer.
 * They check the result through window properties, screen captures and a marker file. The link
 * address used in most tests is a helper program that appends a line to "<program>.opened" when
 * launched, so MarkerExists tells whether a click opened the address. Hover state is read from
 * which window holds the mouse capture, so pointer-driven tests depend on the pointer starting
 * from a fixed parked position.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "controls/hyperlink.h"
#include "ui_support.h"

namespace {

// The marker name is the helper's path plus ".opened", the same name the helper builds from its
// own module path.
constexpr char kTarget[] = LINK_TARGET_EXE;
const std::string kMarker = std::string(kTarget) + ".opened";
// Packed pixel values compared against captures: the hover look is expected to contain blue and
// the normal look black.
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);

// True once the helper has run at least once since the marker was last deleted.
bool MarkerExists() {
    return GetFileAttributesA(kMarker.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Screen coordinates, because GetWindowRect reports them and SetCursorPos takes them.
POINT Centre(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class HyperlinkTest : public testing::Test {
  protected:
    void SetUp() override {
        // The pointer is parked at screen point (5, 700) before the control exists, so hover tests
        // start from a known pointer position.
        SetCursorPos(5, 700);
        link_ = CreateWindowExA(0, kHyperlinkClass, "pbo-patcher.example.org",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50, 50, 200, 16, host_.get(),
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        // A fatal failure in SetUp keeps the test body from running with a null control.
        ASSERT_NE(link_, nullptr);
        UpdateWindow(host_.get());
        // Lets the first paint and the messages from creation be handled before the test starts.
        PumpFor(50);
        // Deleted last, after pumping, so only what the test body does can create the marker.
        DeleteFileA(kMarker.c_str());
    }
    void TearDown() override {
        // Some tests destroy link_ themselves, so IsWindow keeps TearDown from destroying a stale
        // handle.
        if (IsWindow(link_))
            DestroyWindow(link_);
        SetCursorPos(5, 700);
    }

    // Moves the real pointer; the control learns of it from the mouse move that follows.
    bool pointTo(POINT p, bool expectHover) {
        SetCursorPos(p.x, p.y);
        // The control is expected to hold the capture exactly while hovered, so this waits up to 3
        // s for GetCapture() to be link_ (expectHover true) or to be something else (false).
        return PumpUntil([&] { return (GetCapture() == link_) == expectHover; }, 3000);
    }

    // Built with the fixture, before SetUp runs, so the host exists to parent the control.
    HostWindow host_{400, 200};
    HWND link_ = nullptr;
};

TEST_F(HyperlinkTest, ClassIsGlobalWithTheMenuBrushAndNoCursor) {
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kHyperlinkClass, &cls));
    EXPECT_EQ(cls.style, static_cast<UINT>(CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(cls.hbrBackground, reinterpret_cast<HBRUSH>(5));
    EXPECT_EQ(cls.hCursor, nullptr);
    // No extra window bytes; the address test below finds the control's per-window data in a
    // window property instead.
    EXPECT_EQ(cls.cbWndExtra, 0);
}

// SetLinkAddress stores the caller's pointer itself under the property "LINKCURSOR", not a copy,
// which is why both strings are static: they must outlive the control. A second call replaces the
// first, and the window text stays as created.
TEST_F(HyperlinkTest, AddressPropertyHoldsTheCallersPointer) {
    static const char first[] = "http://one.example/";
    static const char second[] = "http://two.example/";
    EXPECT_NE(SetLinkAddress(link_, first), 0);
    EXPECT_EQ(GetPropA(link_, "LINKCURSOR"), static_cast<const void*>(first));
    SetLinkAddress(link_, second);
    EXPECT_EQ(GetPropA(link_, "LINKCURSOR"), static_cast<const void*>(second));
    char text[64]{};
    GetWindowTextA(link_, text, sizeof text);
    EXPECT_STREQ(text, "pbo-patcher.example.org") << "the address is not the shown text";
}

TEST_F(HyperlinkTest, EitherButtonUpOpensTheAddress) {
    SetLinkAddress(link_, kTarget);
    // Each round deletes the marker first, so each round proves its own launch. The 15 s limit
    // allows for opening the address to start a separate program.
    for (UINT button : {WM_LBUTTONUP, WM_RBUTTONUP}) {
        DeleteFileA(kMarker.c_str());
        PostMessageA(link_, button, 0, MAKELPARAM(3, 3));
        EXPECT_TRUE(PumpUntil(MarkerExists, 15000)) << "message " << button;
    }
}

TEST_F(HyperlinkTest, WithoutAnAddressAButtonUpDoesNothing) {
    // Sent, not posted, so both messages are fully handled before the 2 s of pumping that gives
    // any launch time to show up.
    SendMessageA(link_, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageA(link_, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    PumpFor(2000);
    EXPECT_FALSE(MarkerExists());
}

TEST_F(HyperlinkTest, HoverTakesTheCaptureAndTheHandUntilThePointerLeaves) {
    SetLinkAddress(link_, kTarget);
    Capture normal = CaptureClient(link_);
    EXPECT_TRUE(normal.contains(kBlack));
    EXPECT_FALSE(normal.contains(kBlue));

    ASSERT_TRUE(pointTo(Centre(link_), true));
    // While hovered, the cursor must be the one loaded from the program's own "LINKCURSOR"
    // resource.
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA(nullptr), "LINKCURSOR"));
    Capture hover = CaptureClient(link_);
    EXPECT_TRUE(hover.contains(kBlue));
    EXPECT_FALSE(hover.contains(kBlack));

    // 60 pixels below the centre of a 16-pixel-high control puts the pointer well outside it.
    ASSERT_TRUE(pointTo({Centre(link_).x, Centre(link_).y + 60}, false));
    Capture left = CaptureClient(link_);
    EXPECT_TRUE(left.contains(kBlack));
    EXPECT_FALSE(left.contains(kBlue));
    EXPECT_FALSE(MarkerExists()) << "hovering opens nothing";
}

// The control still holds the capture, yet a repaint requested from outside must draw the normal
// black look.
TEST_F(HyperlinkTest, SystemRepaintShowsTheNormalLookWhileHovered) {
    ASSERT_TRUE(pointTo(Centre(link_), true));
    ASSERT_TRUE(CaptureClient(link_).contains(kBlue));
    InvalidateRect(link_, nullptr, TRUE);
    UpdateWindow(link_);
    Capture repainted = CaptureClient(link_);
    EXPECT_TRUE(repainted.contains(kBlack));
    EXPECT_FALSE(repainted.contains(kBlue));
    EXPECT_EQ(GetCapture(), link_);
}

TEST_F(HyperlinkTest, CaptureTakenAwayWhileHoveredComesBack) {
    ASSERT_TRUE(pointTo(Centre(link_), true));
    SetCapture(host_.get());
    // Checked right after SetCapture with no pumping, so the control must take the capture back
    // while losing it is being handled.
    EXPECT_EQ(GetCapture(), link_);
}

// Destroys SetUp's control so no hyperlink exists, then each round creates two, destroys the first
// and repaints the second. The GDI count after ten rounds must equal the count after round 0, so
// fonts shared by live controls must outlast the first destroy and go with the last.
TEST_F(HyperlinkTest, FontsGoWithTheLastControl) {
    DestroyWindow(link_);
    PumpFor(50);
    int before = 0;
    // Round 0 lets the system fill its own caches before the count is taken.
    for (int round = 0; round <= 10; ++round) {
        // Taken at the start of round 1, after round 0 has run completely.
        if (round == 1)
            before = GdiObjectCount();
        HWND a = CreateWindowExA(0, kHyperlinkClass, "a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 16,
                                 host_.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
        HWND b = CreateWindowExA(0, kHyperlinkClass, "b", WS_CHILD | WS_VISIBLE, 0, 20, 50, 16,
                                 host_.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
        UpdateWindow(host_.get());
        DestroyWindow(a);
        InvalidateRect(b, nullptr, TRUE);
        UpdateWindow(b);  // still paints with the pair its sibling's creation made
        DestroyWindow(b);
    }
    EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
