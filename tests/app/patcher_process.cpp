/*
 * Starts the patcher, finds its main window and tracks its lifetime. Start creates the process
 * suspended, puts it into the job and only then resumes it. The process handle it keeps serves
 * HasExited, WaitForExit and Kill. WaitForMainWindow polls top-level windows for the process's own
 * dialog, and the destructor kills a patcher that is still running.
 */
#include "patcher_process.h"

#include <vector>

#include "deadline.h"
#include "resources/resource_ids.h"
#include "win32/process_handles.h"
#include "window_text.h"

namespace e2e {

namespace {

struct MainWindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<MainWindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    // The main window is an unowned "#32770". This tells it apart from the choosers and boxes,
    // which it owns.
    if (ClassNameOf(window) != "#32770" || GetWindow(window, GW_OWNER))
        return TRUE;
#ifdef PATCHER_CAPTION
    if (ReadWindowText(window) != PATCHER_CAPTION)
        return TRUE;
#endif
    search->found = window;
    return FALSE;
}

}  // namespace

std::optional<PatcherProcess> PatcherProcess::Start(const std::string& exePath,
                                                    const std::string& workingFolder, HANDLE job) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Room for the path, its two quotes and the terminator: a 10-character path needs 13 chars.
    std::vector<char> commandLine(exePath.size() + 3, '\0');
    const std::string quoted = "\"" + exePath + "\"";
    quoted.copy(commandLine.data(), quoted.size());
    // CreateProcessA may write into the command line, so it gets a writable buffer rather than the
    // string's own data.
    if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, workingFolder.c_str(), &startup, &info))
        return std::nullopt;
    // Assigned while still suspended, so the patcher runs no code outside the job.
    if (job)
        AssignProcessToJobObject(job, info.hProcess);
    win32::ProcessHandles handles(info);
    ResumeThread(handles.thread.get());
    return PatcherProcess(std::move(handles.process), info.dwProcessId);
}

PatcherProcess::~PatcherProcess() {
    if (process_ && !HasExited())
        Kill();
}

// Polls every 50 ms, and stops early with null once the process has exited.
HWND PatcherProcess::WaitForMainWindow(DWORD milliseconds) const {
    const Deadline deadline(milliseconds);
    while (!deadline.passed() && !HasExited()) {
        MainWindowSearch search{id_, nullptr};
        EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(50);
    }
    return nullptr;
}

bool PatcherProcess::HasExited() const {
    // A zero wait only tests the handle: true once the process has ended.
    return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

std::optional<DWORD> PatcherProcess::WaitForExit(DWORD milliseconds) const {
    // An empty result means the process was still running when the wait ran out.
    if (WaitForSingleObject(process_.get(), milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void PatcherProcess::Kill() const {
    // Waits up to 5 s for the termination to take effect.
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 5000);
}

}  // namespace e2e
