#pragma once

// Bounds every call of a long table of cases: when one case runs past its limit
// (a hang in the library), the process is ended with the case's name on stderr,
// so the run fails instead of waiting for ever.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

class CaseWatchdog {
  public:
    explicit CaseWatchdog(std::chrono::seconds limit);
    ~CaseWatchdog();
    CaseWatchdog(const CaseWatchdog&) = delete;
    CaseWatchdog& operator=(const CaseWatchdog&) = delete;

    // Starts the clock for the next case.
    void arm(const std::string& label);
    void disarm();

  private:
    void watch();

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string label_;
    bool armed_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

}  // namespace reliability
