// The progress bar's line: percentage, time left and speed, fitted to the width.

#include <gtest/gtest.h>

#include "terminal/progress_bar.h"

namespace pbo {
namespace {

using Seconds = std::chrono::duration<double>;

TEST(ProgressLine, ShowsPercentTimeLeftAndSpeed) {
    // 50 MB of 100 MB after 2 s: 25 MB/s, 2 s to go.
    EXPECT_EQ(ProgressBar::Line(50'000'000, 100'000'000, Seconds(2), 60),
              "[##############...............]  50 %  0:02 left  25.0 MB/s");
    const std::string wide = ProgressBar::Line(10'000'000, 100'000'000, Seconds(1), 80);
    EXPECT_EQ(wide.size(), 79u);
    EXPECT_EQ(wide.substr(wide.find(']')), "]  10 %  0:09 left  10.0 MB/s");
}

TEST(ProgressLine, LeavesOutSpeedAndTimeInTheFirstSecond) {
    EXPECT_EQ(ProgressBar::Line(1, 4, Seconds(0.5), 30), "[#####................]  25 %");
}

TEST(ProgressLine, HoursAppearInLongRuns) {
    const std::string line = ProgressBar::Line(1'000'000, 10'000'000'000, Seconds(1), 100);
    EXPECT_NE(line.find("2:46:39 left"), std::string::npos) << line;
}

TEST(ProgressLine, NeverFillsTheLastColumn) {
    for (int columns = 1; columns <= 120; ++columns) {
        const std::string line = ProgressBar::Line(123, 1000, Seconds(5), columns);
        EXPECT_LT(line.size(), static_cast<std::size_t>(std::max(columns, 1))) << columns;
    }
    // Too narrow for a bar: the percentage alone, then as much of it as fits.
    EXPECT_EQ(ProgressBar::Line(500, 1000, Seconds(0), 12), " 50 %");
    EXPECT_EQ(ProgressBar::Line(500, 1000, Seconds(0), 4), " 50");
}

}  // namespace
}  // namespace pbo
