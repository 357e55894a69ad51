/*
 * Three move-only owners each hold one kernel handle and release it when destroyed or replaced by
 * a move: UniqueFile with CloseHandle, UniqueModule with FreeLibrary, UniqueFind with FindClose.
 * Copying is deleted, and a move leaves the source empty (INVALID_HANDLE_VALUE or null), so a
 * handle passed along by moves is released by one owner only. Get lends the handle and keeps
 * ownership.
 */
#pragma once

#include <windows.h>

#include <utility>

// Move-only owners of the kernel objects the patcher opens.

class UniqueFile {
  public:
    UniqueFile() = default;
    explicit UniqueFile(HANDLE handle) : handle_(handle) {}
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    // The source is left invalid, so its destructor closes nothing.
    UniqueFile(UniqueFile&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) {
            // The handle held so far is released before the other's is taken; the self-check keeps
            // a self-move from closing the handle it would then keep.
            Close();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~UniqueFile() { Close(); }

    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not as null.
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }

  private:
    // IsOpen rules out null as well as INVALID_HANDLE_VALUE, so neither reaches CloseHandle; the
    // owner is empty afterwards, so a second Close does nothing.
    void Close() {
        if (IsOpen()) {
            CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class UniqueModule {
  public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE module) : module_(module) {}
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    // The source is set to null, which Free and operator bool treat as empty.
    UniqueModule(UniqueModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    UniqueModule& operator=(UniqueModule&& other) noexcept {
        if (this != &other) {
            Free();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    ~UniqueModule() { Free(); }

    explicit operator bool() const { return module_ != nullptr; }
    HMODULE Get() const { return module_; }

  private:
    void Free() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        module_ = nullptr;
    }
    HMODULE module_ = nullptr;
};

// A directory listing from FindFirstFileA; closed with FindClose, not CloseHandle.
class UniqueFind {
  public:
    UniqueFind() = default;
    explicit UniqueFind(HANDLE handle) : handle_(handle) {}
    UniqueFind(const UniqueFind&) = delete;
    UniqueFind& operator=(const UniqueFind&) = delete;
    UniqueFind(UniqueFind&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueFind& operator=(UniqueFind&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~UniqueFind() { Close(); }

    // Only INVALID_HANDLE_VALUE counts as empty here, the value FindFirstFileA returns on failure.
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    void Close() {
        if (IsOpen()) {
            FindClose(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
