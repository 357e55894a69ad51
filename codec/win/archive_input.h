#pragma once

// The archive being unpacked, read front to back through one buffer of bounded
// size: the header whole (the buffer grows to hold it), then the data area piece by
// piece as core::StreamEntryData pulls it (its Source).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/archive_format.h"
#include "core/byte_buffer.h"
#include "win/worker_file_system.h"

namespace kvr {

class ArchiveInput {
  public:
    // A piece of a megabyte: reads large enough to cost nothing per call.
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    explicit ArchiveInput(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}

    // Reads until the header parses (core::ParseHeader) and leaves the data area
    // next. False when the archive ends inside the header or a read fails.
    bool readHeader(core::Header& header);

    std::span<const std::uint8_t> peek();
    void skip(std::size_t n) { begin_ += n; }
    std::uint64_t remaining() const { return file_->size() - (read_ - (end_ - begin_)); }

    // True once a read failed: peek() then shows the archive ending where the failed
    // read began. The bytes handed out before it are sound.
    bool failed() const { return failed_; }

  private:
    // Fills buffer_[end_, buffer_.size()) as far as the file goes.
    void fill();

    std::unique_ptr<InputFile> file_;
    core::ByteBuffer buffer_;
    std::size_t begin_ = 0;  // the next byte to hand out
    std::size_t end_ = 0;    // the end of what was read into the buffer
    std::uint64_t read_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

}  // namespace kvr
