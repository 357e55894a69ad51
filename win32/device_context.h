#pragma once

// Device contexts that are borrowed from a window rather than owned, and a scoped
// selection of a GDI object. Owned ones (memory DCs, fonts, bitmaps, brushes) are
// UniqueHandles (unique_handle.h).

#include <windows.h>

#include <utility>

namespace win32 {

// The whole-window DC from GetWindowDC, or the client DC from GetDC (the screen's
// with a null window), given back with ReleaseDC.
class WindowDc {
  public:
    enum class Area { Window, Client };
    explicit WindowDc(HWND window, Area area = Area::Window)
        : window_(window), dc_(area == Area::Window ? GetWindowDC(window) : GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND window_;
    HDC dc_;
};

// BeginPaint ... EndPaint.
class PaintDc {
  public:
    explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    ~PaintDc() { EndPaint(window_, &paint_); }

    HDC get() const { return dc_; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back at scope end.
// Selecting a null object is a no-op, so "no font" keeps the DC's default. Declare
// it after the object it selects, so that it ends first.
class SelectionScope {
  public:
    SelectionScope(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;
    ~SelectionScope() {
        if (previous_)
            SelectObject(dc_, previous_);
    }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace win32
