// The scheduler under pack --jobs: results come back in order, the threads run
// ahead of one slow item while the waiting items fit the budget, and no further.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "archive/ordered_jobs.h"

namespace pbo {
namespace {

Lookahead EachWeighs(std::uint64_t weight, std::uint64_t budget) {
    return {[weight](std::size_t) { return weight; }, budget};
}

TEST(OrderedJobs, DeliversEveryResultInOrderOnAnyNumberOfThreads) {
    for (const unsigned jobs : {1u, 2u, 3u, 8u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{57}}) {
            std::vector<std::size_t> delivered;
            const bool completed = RunInOrder<std::size_t>(
                count, jobs, [](std::size_t i) { return i * i; },
                [&](std::size_t i, std::size_t& square) {
                    EXPECT_EQ(square, i * i);
                    delivered.push_back(i);
                    return true;
                },
                EachWeighs(1, 16));
            EXPECT_TRUE(completed);
            ASSERT_EQ(delivered.size(), count) << jobs << " jobs";
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(delivered[i], i);
        }
    }
}

// Item 0 is held until `release` items have started (or a generous limit passes),
// and the most items ever started while it was held is counted.
struct HeldFirstItem {
    explicit HeldFirstItem(std::size_t releaseAt) : release(releaseAt) {}

    std::size_t release;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;

    std::size_t run(std::size_t count, unsigned jobs, const Lookahead& lookahead) {
        std::size_t startedWhileHeld = 0;
        RunInOrder<int>(
            count, jobs,
            [&](std::size_t i) {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                if (i == 0) {
                    changed.wait_for(lock, std::chrono::seconds(1),
                                     [&] { return started >= release; });
                    startedWhileHeld = started;
                }
                return 0;
            },
            [](std::size_t, int&) { return true; }, lookahead);
        return startedWhileHeld;
    }
};

TEST(OrderedJobs, OtherThreadsRunPastOneSlowItemWhileTheBudgetAllows) {
    HeldFirstItem held(30);
    // Two threads, so without the budget only four items could be under way.
    EXPECT_GE(held.run(40, 2, EachWeighs(10, 1000)), 30u);
}

TEST(OrderedJobs, TheBudgetBoundsHowFarTheThreadsRunAhead) {
    HeldFirstItem held(40);
    // 2 * jobs items may always wait; the budget of 25 admits no fifth of weight 10.
    EXPECT_EQ(held.run(40, 2, EachWeighs(10, 25)), 4u);
}

TEST(OrderedJobs, WithBothLimitsOnlyTheNextItemIgnoresThem) {
    auto both = [](std::uint64_t weight, std::uint64_t budget) {
        Lookahead lookahead = EachWeighs(weight, budget);
        lookahead.bothLimits = true;
        return lookahead;
    };
    // Item 0 weighs 10 while it waits; item 1 brings it to 20, item 2 would make 30.
    EXPECT_EQ(HeldFirstItem(40).run(40, 2, both(10, 25)), 2u);
    // An item heavier than the whole budget still runs when it is next in line.
    EXPECT_EQ(HeldFirstItem(40).run(40, 2, both(100, 25)), 1u);
    // Light items within the budget: no more than 2 * jobs wait.
    EXPECT_EQ(HeldFirstItem(40).run(40, 2, both(1, 1000)), 4u);
}

}  // namespace
}  // namespace pbo
