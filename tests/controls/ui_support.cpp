/*
 * Test helpers for hosting and inspecting Win32 controls. They dispatch messages until a condition
 * holds or a time limit passes, and copy pixels from a window or the screen through a 32-bit
 * top-down DIB section into 0x00RRGGBB arrays. They can also write such arrays as BMP files and
 * count the process's GDI objects. HostWindow registers its class on first construction, and its
 * window procedure counts mouse button-downs in one file-level counter that each new host resets
 * to zero.
 */
#include "ui_support.h"

#include "win32/unique_handle.h"

namespace {

constexpr char kHostClass[] = "ControlsTestHost";
// Shared by every host window, since all use HostProc; the newest HostWindow's constructor zeroes
// it.
int hostButtonDowns = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        ++hostButtonDowns;
    return DefWindowProcA(window, message, wParam, lParam);
}

Capture FromDC(HDC source, int x, int y, int width, int height) {
    Capture capture;
    capture.width = width;
    capture.height = height;
    capture.pixels.resize(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row 0 in memory is the top row, matching
    // Capture's layout.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    // GDI may batch the BitBlt; flushing makes sure its pixels are in the section before the
    // memory is read directly.
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (size_t i = 0; i < capture.pixels.size(); ++i)
        capture.pixels[i] = p[i] & 0xFFFFFF;
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    return capture;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Checked only after the queue is drained, so a condition set by a just-dispatched message
        // is seen before the limit is tested.
        if (done())
            return true;
        // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps past
        // zero.
        if (GetTickCount() - start >= limitMs)
            return false;
        // Sleeps until input arrives or 10 ms pass, so the loop does not spin while waiting.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

bool Capture::rowIsOnly(int y, std::uint32_t rgb) const {
    for (int x = 0; x < width; ++x)
        if (at(x, y) != rgb)
            return false;
    return true;
}

bool Capture::isOnly(std::uint32_t rgb) const {
    for (auto p : pixels)
        if (p != rgb)
            return false;
    // An empty capture returns false rather than counting as uniformly coloured.
    return !pixels.empty();
}

bool Capture::contains(std::uint32_t rgb) const {
    for (auto p : pixels)
        if (p == rgb)
            return true;
    return false;
}

bool Capture::isOnlyEither(std::uint32_t a, std::uint32_t b) const {
    for (auto p : pixels)
        if (p != a && p != b)
            return false;
    return !pixels.empty();
}

bool Capture::isOnlyShadesOf(std::uint32_t rgb) const {
    for (auto p : pixels)
        if (p & ~rgb & 0xFFFFFF)
            return false;
    return !pixels.empty();
}

Capture CaptureClient(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    // GetClientRect always gives left and top as 0, so right and bottom are the width and height.
    Capture capture = FromDC(dc, 0, 0, client.right, client.bottom);
    ReleaseDC(window, dc);
    return capture;
}

Capture CaptureScreenRect(const RECT& r) {
    HDC screen = GetDC(nullptr);
    Capture capture = FromDC(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
    ReleaseDC(nullptr, screen);
    return capture;
}

bool WriteBmp(const Capture& capture, const std::string& path) {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = capture.width;
    // Top-down, like the captured rows, so the pixel vector is written as it stands.
    info.biHeight = -capture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD pixelBytes = static_cast<DWORD>(capture.pixels.size() * 4);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixelBytes;
    win32::FileHandle out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
                    WriteFile(out.get(), &info, sizeof info, &written, nullptr) &&
                    WriteFile(out.get(), capture.pixels.data(), pixelBytes, &written, nullptr);
    // The close result is included so a failed flush on close also returns false; close runs even
    // after a failed write.
    return out.close() && ok;
}

int GdiObjectCount() {
    // A nonzero count is used directly; a zero falls back to testing every handle value from 1 to
    // 0xFFFF with GetObjectType.
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) {
        return static_cast<int>(count);
    }
    int count = 0;
    for (ULONG_PTR value = 1; value <= 0xFFFF; ++value)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)) != 0)
            ++count;
    return count;
}

HostWindow::HostWindow(int width, int height) {
    // The function-local static runs the registration once per process; its result is not checked.
    static bool registered = [] {
        WNDCLASSA cls{};
        cls.lpfnWndProc = HostProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        cls.lpszClassName = kHostClass;
        return RegisterClassA(&cls) != 0;
    }();
    (void)registered;
    hostButtonDowns = 0;
    window_ = CreateWindowExA(0, kHostClass, "controls test host", WS_POPUP | WS_VISIBLE, 100, 100,
                              width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(window_);
    // Gives creation and first-paint messages 50 ms to be dispatched before a test captures or
    // clicks.
    PumpFor(50);
}

HostWindow::~HostWindow() {
    DestroyWindow(window_);
}

int HostWindow::buttonDowns() const {
    return hostButtonDowns;
}
