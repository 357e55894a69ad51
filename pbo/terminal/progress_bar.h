#pragma once

// A one-line progress bar on stderr: bar, percentage, MB/s and time left, fitted
// to the terminal's width. It appears only when stderr is a terminal and the work
// has already taken half a second, so short runs and redirected output stay
// clean; `forced` shows it at once, wherever stderr goes.
// Every message on stderr (report.h) clears the bar first, so no message is ever
// printed on the bar's line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/interrupt.h"

namespace pbo {

enum class ProgressMode { Auto, Off, Forced };

class ProgressBar {
  public:
    ProgressBar(std::uint64_t total, ProgressMode mode);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done);
    // Clears the bar so that the next message starts on a clean line.
    void finish();

    // Clears whichever bar is on screen; report.h calls it before every message.
    static void ClearShown();

    // The line drawn for `done` of `total` after `elapsed`, at most `columns` wide.
    static std::string Line(std::uint64_t done, std::uint64_t total,
                            std::chrono::duration<double> elapsed, int columns);

  private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t total_;
    ProgressMode mode_;
    int columns_;
    std::size_t shownWidth_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
};

// The callback the decoder or the encoder runs after every flag group of one
// entry, a few bytes apart: checks for an interrupt and moves `bar` on (when there is one: a thread
// other than the one drawing passes none), but only once every kStepBytes of
// output, so that a group costs one compare.
class EntryProgress {
  public:
    EntryProgress(ProgressBar* bar, std::uint64_t before) : bar_(bar), before_(before) {}

    void operator()(std::size_t produced) {
        if (produced < next_)
            return;
        next_ = produced + kStepBytes;
        ThrowIfInterrupted();
        if (bar_ != nullptr)
            bar_->update(before_ + produced);
    }

  private:
    static constexpr std::size_t kStepBytes = std::size_t{64} << 10;
    ProgressBar* bar_;
    std::uint64_t before_;
    std::size_t next_ = 0;
};

}  // namespace pbo
