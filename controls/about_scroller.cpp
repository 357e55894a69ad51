#include "controls/about_scroller.h"

#include <cstring>
#include <new>

#include "controls/about_scroller_state.h"
#include "win32/device_context.h"
#include "win32/unique_handle.h"

namespace {

using win32::Bitmap;
using win32::Brush;
using win32::MemoryDc;
using win32::PaintDc;
using win32::SelectionScope;

ScrollerState state;

// Interlocked read: the scroll thread and the window's thread share offset and delay.
LONG ReadShared(volatile LONG& value) {
    return InterlockedCompareExchange(&value, 0, 0);
}

ScrollerState* StateOf(HWND window) {
    return reinterpret_cast<ScrollerState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

DWORD WINAPI ScrollThread(void* parameter) {
    auto& s = *static_cast<ScrollerState*>(parameter);
    for (;;) {
        InterlockedIncrement(&s.offset);
        // Posted, never sent: the window's thread waits for this thread in
        // WM_DESTROY, and a send would deadlock there.
        PostMessageA(s.window, SCM_STEP, 0, 0);
        if (WaitForSingleObject(s.stopEvent.get(), static_cast<DWORD>(ReadShared(s.delay))) !=
            WAIT_TIMEOUT)
            return 0;
    }
}

void OnCreate(HWND window, ScrollerState& s) {
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    s.offset = 0;
    s.window = window;
    s.text.reset(new (std::nothrow) char[kScrollTextCapacity]());
    s.font = nullptr;
    s.stopEvent.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (s.stopEvent)
        s.thread.reset(CreateThread(nullptr, 0, ScrollThread, &s, 0, &s.threadId));
    SendMessageA(window, SCM_SETCOLORS, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
}

void OnDestroy(ScrollerState& s) {
    if (s.thread) {
        SetEvent(s.stopEvent.get());
        WaitForSingleObject(s.thread.get(), INFINITE);
    }
    // The buffer goes only now: the thread has ended and nothing else reads it.
    s.thread.reset();
    s.threadId = 0;
    s.stopEvent.reset();
    s.text.reset();
}

void OnSetText(ScrollerState& s, const char* text) {
    if (!s.text)
        return;
    std::memset(s.text.get(), 0, kScrollTextCapacity);
    // WM_SETTEXT with a null pointer means the empty text.
    if (text)
        lstrcpynA(s.text.get(), text, kScrollTextCapacity);
}

// The whole text is drawn off screen into a band of H blank rows, the text (T rows)
// and H blank rows; the rows [offset, offset + H) go to the screen in one BitBlt,
// so no partial frame is ever visible.
void Paint(HWND window, ScrollerState& s) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    PaintDc paint(window);

    MemoryDc memory(CreateCompatibleDC(paint.get()));
    SelectionScope fontSelection(memory.get(), s.font);
    const char* text = s.text ? s.text.get() : "";

    RECT measured = client;
    DrawTextA(memory.get(), text, -1, &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    const int textHeight = measured.bottom - measured.top;

    Bitmap image(CreateCompatibleBitmap(paint.get(), width, textHeight + 2 * height));
    SelectionScope imageSelection(memory.get(), image.get());
    const RECT whole{0, 0, width, textHeight + 2 * height};
    Brush background(CreateSolidBrush(s.backColor));
    FillRect(memory.get(), &whole, background.get());

    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), s.textColor);
    RECT textArea{client.left, height, client.right, textHeight + 2 * height};
    DrawTextA(memory.get(), text, -1, &textArea, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);

    // One read serves both the wrap test and the copy: a step that lands meanwhile
    // cannot push the copy past the image's last row.
    LONG offset = ReadShared(s.offset);
    if (offset > textHeight + height) {
        InterlockedExchange(&s.offset, 0);
        offset = 0;
    }
    BitBlt(paint.get(), 0, 0, width, height, memory.get(), 0, offset, SRCCOPY);
}

LRESULT CALLBACK AboutScrollerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        OnCreate(window, state);
        return 0;
    }
    ScrollerState* s = StateOf(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
        case SCM_GETTEXTCOLOR:
            return s->textColor;
        case SCM_GETBKCOLOR:
            return s->backColor;
        case SCM_SETCOLORS:
            s->textColor = static_cast<COLORREF>(wParam);
            s->backColor = static_cast<COLORREF>(lParam);
            return 0;
        case SCM_SETDELAY:
            InterlockedExchange(&s->delay, static_cast<LONG>(wParam));
            return 0;
        case SCM_STEP:
            // The erase flag is set, but WM_ERASEBKGND does nothing: the paint covers
            // every pixel.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_DESTROY:
            OnDestroy(*s);
            return 0;
        case WM_SETTEXT:
            OnSetText(*s, reinterpret_cast<const char*>(lParam));
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            Paint(window, *s);
            return 0;
        case WM_ERASEBKGND:
        case WM_TIMER:
            return 1;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

ScrollerState& AboutScrollerState() {
    return state;
}

bool RegisterAboutScrollerClass() {
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    if (!GetClassInfoExA(nullptr, "STATIC", &cls))
        return false;
    cls.lpfnWndProc = AboutScrollerProc;
    cls.lpszMenuName = nullptr;
    cls.cbWndExtra = 0;
    cls.hInstance = nullptr;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kAboutScrollerClass;
    return RegisterClassExA(&cls) != 0;
}

void UnregisterAboutScrollerClass() {
    UnregisterClassA(kAboutScrollerClass, nullptr);
}
