/*
 * A watchdog thread sleeps on a condition variable until arm() sets a label and a deadline of now
 * plus the limit; if that deadline passes while still armed, it prints the label and ends the
 * process with exit code 3.
 */
#include "case_watchdog.h"

#include <windows.h>

#include <cstdio>

namespace reliability {

CaseWatchdog::CaseWatchdog(std::chrono::seconds limit)
    : limit_(limit), thread_([this] { watch(); }) {}

CaseWatchdog::~CaseWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CaseWatchdog::arm(const std::string& label) {
    {
        std::lock_guard lock(mutex_);
        label_ = label;
        armed_ = true;
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void CaseWatchdog::disarm() {
    // No notify here: the thread wakes at the old deadline, finds armed_ false, then waits
    // unbounded.
    std::lock_guard lock(mutex_);
    armed_ = false;
}

void CaseWatchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        // Re-checking armed_ and the clock keeps a disarm, or a re-arm that moved deadline_, from
        // ending the process.
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
            std::chrono::steady_clock::now() >= deadline_) {
            std::fprintf(stderr, "case did not end within its limit: %s\n", label_.c_str());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

}  // namespace reliability
