#pragma once

// Workers' heavy tools (encoders, decoders) kept from job to job and lent to
// whichever thread runs the next, so that each one's memory is touched once.
// Not thread_local: in the Windows build (mingw-w64's emulated thread-local
// storage) a thread_local encoder's destructor, run as a worker thread ended,
// read a garbage pointer and crashed the pack.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pbo {

template <class Tool>
class LendingPool {
  public:
    // A tool lent out, given back to the pool when the loan ends.
    class Loan {
      public:
        Loan(LendingPool& pool, std::unique_ptr<Tool> tool) : pool_(pool), tool_(std::move(tool)) {}
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        ~Loan() { pool_.giveBack(std::move(tool_)); }
        Tool& operator*() const { return *tool_; }

      private:
        LendingPool& pool_;
        std::unique_ptr<Tool> tool_;
    };

    Loan lend() {
        const std::lock_guard lock(mutex_);
        if (idle_.empty())
            return Loan(*this, std::make_unique<Tool>());
        std::unique_ptr<Tool> tool = std::move(idle_.back());
        idle_.pop_back();
        return Loan(*this, std::move(tool));
    }

  private:
    void giveBack(std::unique_ptr<Tool> tool) {
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(tool));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Tool>> idle_;
};

}  // namespace pbo
