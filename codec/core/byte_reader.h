#pragma once

// A reader of an archive image that never reads past its end: one sticky failure.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/little_endian.h"

namespace core {

// Reads an archive image front to back. Every read is checked against the end of
// the image; a read that does not fit returns zeros (or an empty span), leaves the
// position where it was and makes the failure sticky, so a parser can read a whole
// record and test ok() once.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> image, std::size_t position = 0)
        : image_(image),
          pos_(position <= image.size() ? position : image.size()),
          failed_(position > image.size()) {}

    bool ok() const { return !failed_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return image_.size() - pos_; }
    bool atEnd() const { return pos_ == image_.size(); }
    std::span<const std::uint8_t> rest() const { return image_.subspan(pos_); }

    std::uint8_t u8() {
        if (pos_ >= image_.size())
            return fail(), 0;
        return image_[pos_++];
    }

    std::uint32_t u32le() {
        if (remaining() < 4)
            return fail(), 0;
        const std::uint32_t value = LoadU32Le(image_.data() + pos_);
        pos_ += 4;
        return value;
    }

    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }

    // Exactly n bytes, or an empty span and a failure.
    std::span<const std::uint8_t> take(std::size_t n) {
        if (remaining() < n)
            return fail(), std::span<const std::uint8_t>{};
        auto s = image_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    // Up to n bytes: fewer when the image ends first. Never fails.
    std::span<const std::uint8_t> takeUpTo(std::size_t n) {
        return take(n < remaining() ? n : remaining());
    }

    // Moves past n bytes that a caller consumed from rest().
    void advance(std::size_t n) {
        if (remaining() < n)
            return fail();
        pos_ += n;
    }

    void fail() { failed_ = true; }

  private:
    std::span<const std::uint8_t> image_;
    std::size_t pos_;
    bool failed_;
};

}  // namespace core
