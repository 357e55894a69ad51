#pragma once

// One move-only owner for every kind of system handle, told apart by a traits type
// that names the handle type, its empty value and how it is given back.

#include <windows.h>

#include <utility>

namespace win32 {

template <class Traits>
class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    bool valid() const { return Traits::valid(handle_); }
    explicit operator bool() const { return valid(); }
    Handle get() const { return handle_; }
    Handle release() { return std::exchange(handle_, Traits::empty()); }

    // Gives the handle back now and says whether the system accepted it: closing a
    // file is where buffered data may fail to land.
    bool close() {
        if (!valid())
            return true;
        return Traits::close(release());
    }
    // Closes the old handle without disturbing GetLastError, so that an error read
    // after a reset is the one the caller caused, not the close's.
    void reset(Handle handle = Traits::empty()) {
        const DWORD error = GetLastError();
        close();
        SetLastError(error);
        handle_ = handle;
    }

  private:
    Handle handle_ = Traits::empty();
};

// Threads, events, processes, jobs: null when empty.
struct KernelTraits {
    using Handle = HANDLE;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return CloseHandle(h) != FALSE; }
};

// CreateFileA reports failure as INVALID_HANDLE_VALUE, not as null.
struct FileTraits {
    using Handle = HANDLE;
    static Handle empty() { return INVALID_HANDLE_VALUE; }
    static bool valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool close(Handle h) { return CloseHandle(h) != FALSE; }
};

// A directory listing from FindFirstFileA; closed with FindClose, not CloseHandle.
struct FindTraits {
    using Handle = HANDLE;
    static Handle empty() { return INVALID_HANDLE_VALUE; }
    static bool valid(Handle h) { return h != INVALID_HANDLE_VALUE; }
    static bool close(Handle h) { return FindClose(h) != FALSE; }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return FreeLibrary(h) != FALSE; }
};

// A view from MapViewOfFile: null when empty, given back with UnmapViewOfFile.
struct MappedViewTraits {
    using Handle = const void*;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return UnmapViewOfFile(h) != FALSE; }
};

// GDI refuses to delete an object that is still selected into a DC: a
// SelectionScope (device_context.h) must end before the object it selected.
template <class GdiHandle>
struct GdiObjectTraits {
    using Handle = GdiHandle;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return DeleteObject(h) != FALSE; }
};

// A memory DC from CreateCompatibleDC, deleted with DeleteDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static bool close(Handle h) { return DeleteDC(h) != FALSE; }
};

using KernelHandle = UniqueHandle<KernelTraits>;
using FileHandle = UniqueHandle<FileTraits>;
using FindHandle = UniqueHandle<FindTraits>;
using ModuleHandle = UniqueHandle<ModuleTraits>;
using MappedView = UniqueHandle<MappedViewTraits>;
template <class GdiHandle>
using GdiObject = UniqueHandle<GdiObjectTraits<GdiHandle>>;
using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;
using MemoryDc = UniqueHandle<MemoryDcTraits>;

}  // namespace win32
