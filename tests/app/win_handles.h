/*
 * Move-only RAII owners for Win32 handles. Unique holds one handle and closes it through its
 * Traits unless it equals that Traits' invalid value. ScreenDc releases the screen DC, and
 * ScopedSelect restores a DC's previous object.
 */
#pragma once

// Move-only owners of the system handles the driver holds.

#include <windows.h>

#include <utility>

namespace e2e {

template <class Handle, class Traits>
class Unique {
  public:
    Unique() = default;
    explicit Unique(Handle handle) : handle_(handle) {}
    ~Unique() { reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    // The source is left invalid, so only one owner ever closes the handle.
    Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
    // Closes the current handle before taking the other's; the self-check keeps a self-move from
    // closing the handle it keeps.
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::invalid());
        }
        return *this;
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::invalid(); }
    void reset() {
        if (handle_ != Traits::invalid())
            Traits::close(handle_);
        handle_ = Traits::invalid();
    }

  private:
    Handle handle_ = Traits::invalid();
};

struct KernelHandleTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Separate from KernelHandleTraits because CreateFile reports failure with INVALID_HANDLE_VALUE,
// not null.
struct FileHandleTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
struct ModuleTraits {
    static HMODULE invalid() { return nullptr; }
    static void close(HMODULE h) { FreeLibrary(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ invalid() { return nullptr; }
    static void close(HGDIOBJ h) { DeleteObject(h); }
};
struct MemoryDcTraits {
    static HDC invalid() { return nullptr; }
    static void close(HDC h) { DeleteDC(h); }
};

using KernelHandle = Unique<HANDLE, KernelHandleTraits>;
using FileHandle = Unique<HANDLE, FileHandleTraits>;
using Module = Unique<HMODULE, ModuleTraits>;
using GdiObject = Unique<HGDIOBJ, GdiObjectTraits>;
using MemoryDc = Unique<HDC, MemoryDcTraits>;

// The screen's device context, from GetDC(nullptr).
class ScreenDc {
  public:
    // GetDC can return null, which the destructor checks before releasing.
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};

// Selects an object into a DC for the lifetime of the scope.
class ScopedSelect {
  public:
    // The previous object is kept so the destructor can put it back; the selected object must
    // outlive this scope.
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~ScopedSelect() { SelectObject(dc_, previous_); }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace e2e
