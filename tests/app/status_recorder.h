#pragma once

// Watches the main window's status line from a thread of its own, polling its
// text, and keeps every text it saw, in order, each once per appearance.

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class StatusRecorder {
  public:
    // `onChange` runs on the recorder's thread with each new text.
    StatusRecorder(HWND statusLine, DWORD intervalMs,
                   std::function<void(const std::string&)> onChange = {});
    ~StatusRecorder();
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    std::string Current() const;
    std::vector<std::string> Seen() const;

  private:
    void Poll();

    HWND statusLine_;
    DWORD intervalMs_;
    std::function<void(const std::string&)> onChange_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace e2e
