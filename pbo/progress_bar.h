#pragma once

// A one-line progress bar on stderr. It appears only when stderr is a terminal and
// the work has already taken half a second, so short runs and redirected output
// stay clean.

#include <chrono>
#include <cstdint>

namespace pbo::cli {

class ProgressBar {
  public:
    ProgressBar(std::uint64_t total, bool quiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done);
    // Clears the bar so that the next message starts on a clean line.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
};

}  // namespace pbo::cli
