#pragma once

// A source file handed to the encoder (core/content_source.h) through one mapped
// view of at most kWindow bytes at a time, moved along as the encoder reads on: the
// address space a file takes stays at one window whatever its size, also in a
// 32-bit process that is not large-address-aware.

#include <cstdint>
#include <span>
#include <vector>

#include "core/content_source.h"
#include "win/worker_file_system.h"

namespace kvr {

class FileContent final : public core::ContentSource {
  public:
    static constexpr std::size_t kWindow = std::size_t{8} << 20;
    static_assert(kWindow >= kLongestView);

    explicit FileContent(InputFile& file) : file_(file) {}

    const std::uint8_t* view(std::uint64_t offset, std::size_t length) override;

    // Ok, or why a view could not be mapped; after a failure every view is zeros.
    ReadStatus status() const { return status_; }

  private:
    InputFile& file_;
    std::uint64_t start_ = 0;  // of the mapped window
    std::span<const std::uint8_t> window_;
    ReadStatus status_ = ReadStatus::Ok;
    std::vector<std::uint8_t> zeros_;
};

}  // namespace kvr
