#pragma once

// Work items done on a few threads and handed back one by one in their own order,
// as if done one after the other on the calling thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pbo {

// The number of threads worth running: the processors this process may use.
unsigned DefaultJobCount();

// How far the threads may run ahead of delivery. Items are started while fewer than
// 2 * jobs wait, and beyond that while the waiting items' weights (a file's size,
// say) add up to no more than `budget`: one heavy item then does not hold the other
// threads still, and memory stays bounded however far ahead they could run. With
// `bothLimits` an item other than the next to deliver starts only within both the
// count and the budget: two heavy items are then never under way at once, and few
// light ones wait.
struct Lookahead {
    std::function<std::uint64_t(std::size_t)> weight;
    std::uint64_t budget = 0;
    bool bothLimits = false;
};

// Runs `work(i)` for every i below `count` on `jobs` threads and `deliver(i, result)`
// on the calling thread, in increasing order of i, the threads running ahead as
// `lookahead` allows. With one job everything runs on the calling thread. When
// `deliver` returns false no further work is started and false is returned once
// the threads have finished what they had begun. An exception thrown by `work`
// reaches the caller when its item's turn comes.
template <class Result>
bool RunInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                const std::function<bool(std::size_t, Result&)>& deliver,
                const Lookahead& lookahead) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result result = work(i);
            if (!deliver(i, result))
                return false;
        }
        return true;
    }
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(count);
    std::mutex mutex;
    std::condition_variable finished;  // a slot became done
    std::condition_variable room;      // delivery moved on, or the run stops
    std::size_t next = 0;              // the next item to start
    std::size_t delivered = 0;         // items handed back so far
    std::uint64_t waiting = 0;         // weight of the items started and not yet delivered
    bool stop = false;
    const std::size_t ahead = std::size_t{2} * jobs;
    auto mayStart = [&] {
        const bool fewWait = next < delivered + ahead;
        const bool withinBudget = waiting + lookahead.weight(next) <= lookahead.budget;
        if (lookahead.bothLimits)
            return next == delivered || (fewWait && withinBudget);
        return fewWait || withinBudget;
    };

    auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stop || next >= count || mayStart(); });
                if (stop || next >= count)
                    return;
                waiting += lookahead.weight(next);
                i = next++;
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(work(i));
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            slots[i].result = std::move(result);
            slots[i].error = error;
            slots[i].done = true;
            finished.notify_all();
        }
    };

    std::vector<std::thread> threads;
    const std::size_t threadCount = jobs < count ? jobs : count;
    for (std::size_t t = 0; t < threadCount; ++t)
        threads.emplace_back(worker);
    auto halt = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        room.notify_all();
        for (auto& thread : threads)
            thread.join();
    };

    bool completed = true;
    for (std::size_t i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return slots[i].done; });
            slot = std::move(slots[i]);
            slots[i] = Slot{};
        }
        bool carryOn = false;
        try {
            if (slot.error)
                std::rethrow_exception(slot.error);
            carryOn = deliver(i, *slot.result);
        } catch (...) {
            halt();
            throw;
        }
        {
            std::lock_guard lock(mutex);
            delivered = i + 1;
            waiting -= lookahead.weight(i);
        }
        room.notify_all();
        if (!carryOn) {
            completed = false;
            break;
        }
    }
    halt();
    return completed;
}

}  // namespace pbo
