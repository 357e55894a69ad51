// The progress display's pacing inside an entry, on a clock of the test's own: on
// screen the reports within an entry are thinned to one change a frame, the reports
// after each entry never; hidden controls get every report; the pump runs between
// reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "progress_probe.h"
#include "win/progress.h"

namespace kvr::test {
namespace {

ULONGLONG fakeNow = 0;
ULONGLONG FakeClock() {
    return fakeNow;
}

// A clock that moves on at every look: a change of the controls, between two
// looks, takes kSlowChangeMs.
constexpr ULONGLONG kSlowChangeMs = 10;
ULONGLONG MovingClock() {
    return fakeNow += kSlowChangeMs;
}

class ProgressDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { fakeNow = 1000; }

    // The probe's window and both controls on screen.
    void showControls() {
        for (HWND window : {probe.window(), probe.bar(), probe.label()})
            ShowWindow(window, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(IsWindowVisible(probe.bar()));
    }

    // A display of the probe's controls on the test's clock, set up as a worker sets
    // it up.
    ProgressDisplay display() {
        ProgressDisplay display(probe.bar(), probe.label(), &FakeClock);
        display.reset();
        return display;
    }

    // One entry of `bytes` expanded in groups of `groupBytes`, the clock moving
    // `msPerGroup` after each group, then the report after the entry.
    void workEntry(ProgressDisplay& display, std::int64_t bytes, std::int64_t groupBytes,
                   ULONGLONG msPerGroup) {
        for (std::int64_t done = groupBytes; done <= bytes; done += groupBytes) {
            fakeNow += msPerGroup;
            display.reportWithinEntry(done, bytes);
        }
        display.report(bytes, bytes);
    }

    ProgressProbe probe;
};

// Every position set, and every text with its bar position, inside the protocol's
// values for an entry of `bytes` reported every 1000: what the controls show is
// always what some report of the protocol showed.
void ExpectProtocolValues(const ProgressProbe& probe, std::int64_t bytes) {
    for (std::size_t i = 1; i < probe.positionsSet().size(); ++i) {
        const int position = probe.positionsSet()[i];
        EXPECT_GT(position, probe.positionsSet()[i - 1]);
        bool reported = false;
        for (std::int64_t done = 1000; done <= bytes && !reported; done += 1000)
            reported = position == done * 1000 / bytes;
        EXPECT_TRUE(reported) << position;
    }
    for (const ProgressEvent& event : probe.events())
        EXPECT_EQ(event.text, std::to_string(event.barPosition / 10) + " %");
}

TEST_F(ProgressDisplayTest, OnScreenAnEntryChangesTheControlsAtMostOnceAFrame) {
    showControls();
    ProgressDisplay shown = display();
    // 1000 report points, 1 ms apart.
    workEntry(shown, 1'000'000, 1000, 1);
    const std::size_t frames = 1000 / ProgressDisplay::kFrameMs;
    // The reset's 0 aside.
    EXPECT_GE(probe.positionsSet().size() - 1, frames - 1);
    EXPECT_LE(probe.positionsSet().size() - 1, frames + 2);
    ExpectProtocolValues(probe, 1'000'000);
    ASSERT_FALSE(probe.events().empty());
    EXPECT_EQ(probe.events().back(), (ProgressEvent{"100 %", 1000}));
}

TEST_F(ProgressDisplayTest, SlowControlsChangeLessOftenWithinAnEntry) {
    showControls();
    ProgressDisplay shown(probe.bar(), probe.label(), &MovingClock);
    shown.reset();
    const ULONGLONG start = fakeNow;
    for (std::int64_t done = 1000; done <= 1'000'000; done += 1000)
        shown.reportWithinEntry(done, 1'000'000);
    // Every change is measured at kSlowChangeMs: the next waits nine times that.
    const std::size_t changes = probe.positionsSet().size() - 1;
    const ULONGLONG most = (fakeNow - start) / (ProgressDisplay::kWorkPerChange * kSlowChangeMs);
    EXPECT_LE(changes, most + 1);
    EXPECT_GE(changes, most / 2);
    ExpectProtocolValues(probe, 1'000'000);
}

TEST_F(ProgressDisplayTest, ReportsAfterEachEntryAreNeverThinned) {
    showControls();
    ProgressDisplay shown = display();
    // The clock stands still: only the reports within entries could be held back.
    std::vector<int> expected;
    for (int entry = 1; entry <= 10; ++entry) {
        shown.reportWithinEntry(entry * 10'000 - 5'000, 100'000);
        shown.report(entry * 10'000, 100'000);
        expected.push_back(entry * 100);
    }
    // After the reset's 0, the first report within the first entry is shown: no
    // share was yet.
    std::vector<int> positions(probe.positionsSet().begin(), probe.positionsSet().end());
    ASSERT_EQ(positions.size(), expected.size() + 2);
    EXPECT_EQ(positions[1], 50);
    positions.erase(positions.begin(), positions.begin() + 2);
    EXPECT_EQ(positions, expected);
}

TEST_F(ProgressDisplayTest, HiddenControlsGetEveryReportWhateverTheClock) {
    ProgressDisplay shown = display();
    workEntry(shown, 256'000, 1000, 0);
    std::vector<int> expected = {0};
    for (int j = 1; j <= 256; ++j)
        expected.push_back(1000 * j / 256);
    EXPECT_EQ(probe.positionsSet(), expected);
    EXPECT_EQ(probe.events().size(), 101u);  // 0 to 100 %
}

TEST_F(ProgressDisplayTest, ThePumpRunsWhereNoReportFalls) {
    ProgressDisplay shown = display();
    const auto pending = [] {
        MSG message;
        return PeekMessageA(&message, nullptr, WM_APP, WM_APP, PM_NOREMOVE) != FALSE;
    };
    // The report at the start of the work pumps; from then on the clock stands
    // still, so no pump is due.
    shown.report(0, 1'000'000);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
    // Groups of 8 from an odd start never end on a multiple of 1000.
    std::int64_t done = 1;
    for (unsigned i = 0; i < 4 * ProgressDisplay::kGroupsPerClockLook; ++i)
        shown.reportWithinEntry(done += 8, 1'000'000);
    EXPECT_TRUE(pending());
    fakeNow += ProgressDisplay::kPumpIntervalMs;
    for (unsigned i = 0; i < ProgressDisplay::kGroupsPerClockLook; ++i)
        shown.reportWithinEntry(done += 8, 1'000'000);
    EXPECT_FALSE(pending());
    EXPECT_EQ(probe.positionsSet(), std::vector<int>{0});
}

}  // namespace
}  // namespace kvr::test
