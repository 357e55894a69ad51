#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Helpers shared by the control tests: bounded message pumping, pixel captures and
// a GDI object count.

// Dispatches this thread's messages until `done` holds or `limitMs` has passed.
// Returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs);
// Dispatches this thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms);

// A capture of a window's client area, top row first, as 0x00RRGGBB values.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool rowIsOnly(int y, std::uint32_t rgb) const;
    bool isOnly(std::uint32_t rgb) const;
    bool contains(std::uint32_t rgb) const;
    // Every pixel is one of the two colours.
    bool isOnlyEither(std::uint32_t a, std::uint32_t b) const;
    // Every pixel has no channel that `rgb` lacks (black and darker shades included).
    bool isOnlyShadesOf(std::uint32_t rgb) const;
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Copies what the window shows on screen (its client area) with BitBlt.
Capture CaptureClient(HWND window);
// The window rectangle of `window` as the screen shows it.
Capture CaptureScreenRect(const RECT& screenRect);
bool WriteBmp(const Capture& capture, const std::string& path);

// GDI objects the process holds. Wine's GetGuiResources is a stub returning 0, so
// there the count is taken by asking every 16-bit handle value for its type (Wine
// resolves a handle's low word to its table entry).
int GdiObjectCount();

// A visible top-level window of a test class, for hosting a control. Destroyed at
// scope end.
class HostWindow {
  public:
    HostWindow(int width, int height);
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    ~HostWindow();
    HWND get() const { return window_; }
    // Mouse button-downs the host received in its client area.
    int buttonDowns() const;

  private:
    HWND window_;
};
