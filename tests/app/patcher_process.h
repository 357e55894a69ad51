#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "win32/unique_handle.h"

namespace e2e {

// The patcher running as a child of the driver. The destructor ends a patcher
// that is still running, so no test leaves one behind.
class PatcherProcess {
  public:
    // The new process is put into `job` before it runs any code.
    static std::optional<PatcherProcess> Start(const std::string& exePath,
                                               const std::string& workingFolder, HANDLE job);
    ~PatcherProcess();
    PatcherProcess(PatcherProcess&&) = default;
    PatcherProcess& operator=(PatcherProcess&&) = default;

    // The main dialog of this process (class "#32770", no owner, the patcher's
    // caption), or null when it did not show within the limit.
    HWND WaitForMainWindow(DWORD milliseconds) const;

    bool HasExited() const;
    // Waits for the process to end by itself; its exit code, or nothing.
    std::optional<DWORD> WaitForExit(DWORD milliseconds) const;
    void Kill() const;
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }

  private:
    PatcherProcess(win32::KernelHandle process, DWORD id) : process_(std::move(process)), id_(id) {}
    win32::KernelHandle process_;
    DWORD id_ = 0;
};

}  // namespace e2e
