#include "controls/hyperlink.h"

#include "win32/device_context.h"
#include "win32/unique_handle.h"

namespace {

using win32::Font;
using win32::PaintDc;
using win32::SelectionScope;
using win32::WindowDc;

constexpr COLORREF kNormalColor = RGB(0, 0, 0);
constexpr COLORREF kHoverColor = RGB(0, 0, 255);
constexpr int kMaxDrawnText = 1024;  // buffer size: at most 1023 bytes are drawn

// Shared by every hyperlink control and set anew at each creation.
struct HyperlinkClassValues {
    HCURSOR cursor = nullptr;
    Font normalFont;
    Font hoverFont;
    COLORREF normalColor = kNormalColor;
    COLORREF hoverColor = kHoverColor;
    int liveControls = 0;  // the font pair goes when the last control does
};

HyperlinkClassValues values;

Font MakeLinkFont(int pixelsPerInchY, bool underlined) {
    return Font(CreateFontA(-MulDiv(8, pixelsPerInchY, 72), 0, 0, 0, FW_NORMAL, FALSE,
                            underlined ? TRUE : FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | FIXED_PITCH,
                            "MS Sans Serif"));
}

void OnCreate(HWND window) {
    auto module = reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE));
    values.cursor = LoadCursorA(module, kLinkProperty);
    {
        WindowDc dc(window);
        const int pixelsPerInchY = GetDeviceCaps(dc.get(), LOGPIXELSY);
        // The pair made for an earlier control is no longer used by anyone: every
        // paint selects the class-wide pair.
        values.normalFont = MakeLinkFont(pixelsPerInchY, false);
        values.hoverFont = MakeLinkFont(pixelsPerInchY, true);
    }
    values.normalColor = kNormalColor;
    values.hoverColor = kHoverColor;
    ++values.liveControls;
    SendMessageA(window, WM_CAPTURECHANGED, 0, 0);
}

void OnDestroy() {
    if (--values.liveControls > 0)
        return;
    values.normalFont.reset();
    values.hoverFont.reset();
}

void Draw(HWND window, HDC dc, COLORREF color) {
    RECT client{};
    GetClientRect(window, &client);
    HFONT font = color == values.normalColor ? values.normalFont.get() : values.hoverFont.get();
    SelectionScope fontSelection(dc, font);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);

    char text[kMaxDrawnText];
    const int length = static_cast<int>(
        SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)));
    RECT frame{};
    GetWindowRect(window, &frame);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, length, &extent);
    const int x = (frame.right - frame.left) / 2 - extent.cx / 2;
    ExtTextOutA(dc, x, 0, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

void Paint(HWND window) {
    PaintDc dc(window);
    Draw(window, dc.get(), values.normalColor);
}

void DrawNow(HWND window, COLORREF color) {
    WindowDc dc(window);
    Draw(window, dc.get(), color);
}

// The message's coordinates are not used: a WM_CAPTURECHANGED has none, and the
// pointer may have moved since the message was queued.
void CheckHover(HWND window) {
    POINT pointer{};
    GetCursorPos(&pointer);
    RECT frame{};
    GetWindowRect(window, &frame);
    if (PtInRect(&frame, pointer)) {
        if (GetCapture() == window)
            return;
        // Holding the capture is how the control learns that the pointer left: the
        // first move outside still comes here. It also keeps the hand, since a
        // window with the capture gets no WM_SETCURSOR.
        SetCapture(window);
        SetCursor(values.cursor);
        SendMessageA(window, HLM_DRAWNOW, values.hoverColor, 0);
    } else {
        ReleaseCapture();
        SendMessageA(window, HLM_DRAWNOW, values.normalColor, 0);
    }
}

void OpenAddress(HWND window) {
    const auto* address = static_cast<const char*>(GetPropA(window, kLinkProperty));
    if (!address)
        return;
    ShellExecuteA(nullptr, "open", address, "", "", SW_SHOWNORMAL);
}

LRESULT CALLBACK HyperlinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            OnCreate(window);
            return result;
        }
        case WM_DESTROY:
            OnDestroy();
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            Paint(window);
            return 0;
        case HLM_DRAWNOW:
            DrawNow(window, static_cast<COLORREF>(wParam));
            return 0;
        case WM_MOUSEMOVE:
        case WM_CAPTURECHANGED:
            CheckHover(window);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            OpenAddress(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterHyperlinkClass(HINSTANCE program) {
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = HyperlinkProc;
    cls.hInstance = program;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
    cls.lpszClassName = kHyperlinkClass;
    RegisterClassExA(&cls);
}

BOOL SetLinkAddress(HWND window, const char* address) {
    return SetPropA(window, kLinkProperty, const_cast<char*>(address));
}
