/*
 * Polls a status-line window on its own thread and records each distinct text in order. Readers
 * take copies under the mutex, and destroying the recorder stops and joins the thread.
 */
#include "status_recorder.h"

#include "window_text.h"

namespace e2e {

StatusRecorder::StatusRecorder(HWND statusLine, DWORD intervalMs,
                               std::function<void(const std::string&)> onChange)
    : statusLine_(statusLine),
      intervalMs_(intervalMs),
      onChange_(std::move(onChange)),
      thread_([this] { Poll(); }) {}

// Setting the flag first lets the loop exit after its current sleep, so destruction can wait up to
// one interval.
StatusRecorder::~StatusRecorder() {
    stop_ = true;
    thread_.join();
}

std::string StatusRecorder::Current() const {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? std::string() : seen_.back();
}

std::vector<std::string> StatusRecorder::Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void StatusRecorder::Poll() {
    while (!stop_) {
        // The thread ends once the window is destroyed, and the recorded texts stay readable.
        if (!IsWindow(statusLine_))
            break;
        const std::string text = ReadWindowText(statusLine_);
        bool changed = false;
        if (!text.empty()) {
            std::lock_guard lock(mutex_);
            // Only a change from the last text is recorded, so A, A, B, A yields A, B, A, and
            // empty reads are skipped.
            if (seen_.empty() || seen_.back() != text) {
                seen_.push_back(text);
                changed = true;
            }
        }
        // The callback runs after the lock is released, so it may call Current or Seen without
        // deadlocking.
        if (changed && onChange_)
            onChange_(text);
        Sleep(intervalMs_);
    }
}

}  // namespace e2e
