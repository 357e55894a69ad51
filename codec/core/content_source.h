#pragma once

// The content the encoder reads, handed out a stretch at a time, so that it need
// not be in memory whole: the encoder reads its content front to back in stretches
// of at most kLongestView bytes, and now and then further ahead (where a run of one
// byte ends), never more than one stretch at once.

#include <cstddef>
#include <cstdint>
#include <span>

namespace core {

class ContentSource {
  public:
    // The longest stretch asked for at once.
    static constexpr std::size_t kLongestView = std::size_t{1} << 20;

    virtual ~ContentSource() = default;
    // Bytes [offset, offset + length) of the content, all inside it, with length
    // from 1 to kLongestView; valid until the next call. A source that cannot read
    // them hands out zeros and says so itself (the encoder cannot fail).
    virtual const std::uint8_t* view(std::uint64_t offset, std::size_t length) = 0;
};

// Content that is in memory whole.
class InMemoryContent final : public ContentSource {
  public:
    InMemoryContent() = default;
    explicit InMemoryContent(std::span<const std::uint8_t> content) : content_(content) {}
    const std::uint8_t* view(std::uint64_t offset, std::size_t) override {
        return content_.data() + offset;
    }

  private:
    std::span<const std::uint8_t> content_;
};

}  // namespace core
