#pragma once

#include <memory>
#include <utility>

#include "win/worker_file_system.h"

namespace kvr::test {

// An output file that hands every call to the real one: a test's own output
// overrides only the calls it watches or fails.
class ForwardingOutput : public OutputFile {
  public:
    explicit ForwardingOutput(std::unique_ptr<OutputFile> real) : real_(std::move(real)) {}
    bool write(std::span<const std::uint8_t> bytes) override { return real_->write(bytes); }
    bool seek(std::uint64_t offset) override { return real_->seek(offset); }
    bool setLastWriteTime(const FILETIME& time) override { return real_->setLastWriteTime(time); }
    bool flush() override { return real_->flush(); }
    bool close() override { return real_->close(); }

  private:
    std::unique_ptr<OutputFile> real_;
};

}  // namespace kvr::test
