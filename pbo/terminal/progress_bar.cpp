/*
 * Draws a single progress line on stderr, with the caller supplying the count of bytes done. The
 * constructor settles the mode once: Auto becomes Off when stderr is not a terminal, and the width
 * is read only for a bar that may be drawn. update() throttles drawing, builds the text with
 * Line(), and redraws it over itself with a leading carriage return. It records itself in
 * shownBar, so ClearShown(), run before each message, can blank it through finish().
 */
#include "terminal/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "terminal/standard_output.h"

namespace pbo {

namespace {

// In Auto mode nothing is drawn until the work has run this long; Forced skips the wait.
constexpr auto kQuietStart = std::chrono::milliseconds(500);
// Minimum gap between two redraws while a bar is on screen.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kDefaultColumns = 80;
// Below this many bar columns the bracketed bar is dropped and only the text is shown.
constexpr int kMinBarWidth = 10;

// The bar on screen, if any: one at a time, cleared by every message. The tool
// runs one command on one thread, so a plain pointer does.
ProgressBar* shownBar = nullptr;

// Tries the width of the stderr console window or the ioctl size first, then a positive COLUMNS
// value, and falls back to 80.
int TerminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0)
            return value;
    }
    return kDefaultColumns;
}

std::string ClockText(double seconds) {
    // Rounds to the nearest second: 75.4 gives "1:15", and 3725 gives "1:02:05".
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

// mode_ is declared before columns_, so columns_ sees the settled mode. An Off bar never queries
// the terminal.
ProgressBar::ProgressBar(std::uint64_t total, ProgressMode mode)
    : total_(total),
      mode_(mode == ProgressMode::Auto && !IsTerminal(stderr) ? ProgressMode::Off : mode),
      columns_(mode_ == ProgressMode::Off ? 0 : TerminalColumns()) {}

ProgressBar::~ProgressBar() {
    // A bar still on screen is blanked when it goes out of scope.
    finish();
}

std::string ProgressBar::Line(std::uint64_t done, std::uint64_t total,
                              std::chrono::duration<double> elapsed, int columns) {
    // An empty or finished total counts as 1000. For example, 50e6 of 200e6 gives 250, shown as "
    // 25 %".
    const std::uint64_t permille = total == 0 || done >= total ? 1000 : done * 1000 / total;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d %%", static_cast<int>(permille / 10));
    // The parts in order of importance: percentage, then time left, then speed.
    std::string left, speed;
    const double seconds = elapsed.count();
    // Speed and time left appear only after the first second. At 50e6 bytes after 5 s the rate is
    // 1e7, giving "10.0 MB/s" and, for 150e6 bytes left, "0:15 left".
    if (seconds >= 1.0 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB/s", rate / 1e6);
        speed = text;
        if (done < total)
            left = ClockText(static_cast<double>(total - done) / rate) + " left";
    }
    // One column is kept free: a line that fills the last column wraps on some
    // terminals before the carriage return comes.
    const int room = columns - 1;
    std::string tail = percent;
    for (const std::string* part : {&left, &speed}) {
        if (!part->empty() && static_cast<int>(tail.size() + 2 + part->size()) <= room)
            tail += "  " + *part;
    }
    // With 80 columns and the 27-character tail of that example, the bar gets 79 - 27 - 3 = 49
    // cells.
    const int barWidth = room - static_cast<int>(tail.size()) - 3;  // "[", "] "
    if (barWidth < kMinBarWidth)
        return static_cast<int>(tail.size()) <= room ? tail : tail.substr(0, std::max(room, 0));
    std::string line = "[";
    // 250 permille of 49 cells gives 12 '#' cells, with the fraction truncated.
    const int filled = static_cast<int>(permille * static_cast<std::uint64_t>(barWidth) / 1000);
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '.');
    return line + "] " + tail;
}

void ProgressBar::update(std::uint64_t done) {
    if (mode_ == ProgressMode::Off)
        return;
    const auto now = Clock::now();
    // The redraw interval applies only while something is shown, so the first draw after finish()
    // is immediate.
    if ((mode_ == ProgressMode::Auto && now - start_ < kQuietStart) ||
        (shownWidth_ > 0 && now - lastDraw_ < kRedrawEvery))
        return;
    lastDraw_ = now;
    const std::string line = Line(done, total_, now - start_, columns_);
    // Shorter than the line before: spaces cover what is left of it.
    const std::size_t pad = shownWidth_ > line.size() ? shownWidth_ - line.size() : 0;
    std::string drawn = "\r";
    drawn.append(line).append(pad, ' ');
    WriteStderr(drawn);
    // The widest line drawn is kept, so padding and finish() always cover all of it.
    shownWidth_ = std::max(line.size(), shownWidth_);
    shownBar = this;
}

void ProgressBar::finish() {
    if (shownWidth_ == 0)
        return;
    // The line is a carriage return, shownWidth_ spaces, then a carriage return, leaving the
    // cursor at column 0.
    std::string blank(shownWidth_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteStderr(blank);
    shownWidth_ = 0;
    if (shownBar == this)
        shownBar = nullptr;
}

void ProgressBar::ClearShown() {
    if (shownBar != nullptr)
        shownBar->finish();
}

}  // namespace pbo
