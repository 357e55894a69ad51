#pragma once

// The real kvr_ex.dll, loaded from beside the test program with LoadLibraryA, its
// exports looked up by name as a caller finds them.

#include <windows.h>

namespace kvr::test {

using WorkerExport = BOOLEAN(WINAPI*)(HWND, const char*, const char*, HWND, HWND);
using InfoExport = const char*(WINAPI*)();

class KvrExModule {
  public:
    KvrExModule();
    ~KvrExModule();
    KvrExModule(const KvrExModule&) = delete;
    KvrExModule& operator=(const KvrExModule&) = delete;

    bool loaded() const { return module_ != nullptr; }
    WorkerExport worker(const char* name) const;
    InfoExport info() const;

  private:
    HMODULE module_ = nullptr;
};

}  // namespace kvr::test
