/*
 * Draws a 40-cell bar and a percentage on stderr, only when not quiet and stderr is a terminal,
 * redrawing its line after a carriage return; finish, which the destructor also runs, blanks that
 * line.
 */
#include "progress_bar.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define PBO_ISATTY _isatty
#define PBO_FILENO _fileno
#else
#include <unistd.h>
#define PBO_ISATTY isatty
#define PBO_FILENO fileno
#endif

namespace pbo::cli {

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kWidth = 40;
}  // namespace

ProgressBar::ProgressBar(std::uint64_t total, bool quiet)
    : total_(total), enabled_(!quiet && PBO_ISATTY(PBO_FILENO(stderr)) != 0) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(std::uint64_t done) {
    if (!enabled_)
        return;
    const auto now = Clock::now();
    // Nothing is drawn for the first 500 ms after construction, and after that at most one redraw
    // happens per 100 ms.
    if (now - start_ < kQuietStart || now - lastDraw_ < kRedrawEvery)
        return;
    lastDraw_ = now;
    // For done 250 of 1000 this gives 250 permille, 10 filled cells and " 25 %"; a total of 0
    // shows a full bar.
    const std::uint64_t permille = total_ == 0 || done >= total_ ? 1000 : done * 1000 / total_;
    const int filled = static_cast<int>(permille * kWidth / 1000);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = 0;
    std::fprintf(stderr, "\r[%s] %3d %%", bar, static_cast<int>(permille / 10));
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::finish() {
    if (!shown_)
        return;
    // The 48 spaces cover the whole drawn line: two brackets, 40 cells, a space and "%3d %".
    std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace pbo::cli
