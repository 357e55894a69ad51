#pragma once

// The token encoder: contents into the token stream the reference encoder writes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/content_source.h"
#include "core/token_stream.h"

namespace core {

class TokenSearch;

// Chooses tokens exactly as the format's reference encoder does: at each position
// the longest match of at least 3 bytes within the last 4095 positions (18 virtual
// spaces before the data included); among equally long matches the farthest, except
// that a match as long as the whole lookahead (up to 18 bytes) is taken from the
// nearest place it occurs. The last two bytes are always literals. Any search that
// returns the same choice is acceptable (see match_finder.h). The content is read in
// place, or a stretch at a time from a ContentSource: it must outlive its encoding.
// Beside the content the encoder holds a fixed amount of memory, whatever its size.
//
// One encoder can take one content after another (start): its search's memory, some
// 590 KB that a fresh encoder touches page by page, is then kept, which a pack of
// many small files feels. Each content's tokens are the same as from a fresh encoder.
class TokenEncoder {
  public:
    // Which compares the search runs on. Both give the same tokens: Fastest takes
    // SSE2 where the processor has it; Portable is the plain code that a processor
    // without SSE2 runs, chosen here to check and measure it on any machine.
    enum class Kernel { Fastest, Portable };

    // An encoder with no content yet (done() until started).
    explicit TokenEncoder(Kernel kernel = Kernel::Fastest);
    // The same, started on `content`.
    explicit TokenEncoder(std::span<const std::uint8_t> content, Kernel kernel = Kernel::Fastest);
    ~TokenEncoder();
    TokenEncoder(const TokenEncoder&) = delete;
    TokenEncoder& operator=(const TokenEncoder&) = delete;

    // Encodes `content` from its start, the last content forgotten.
    void start(std::span<const std::uint8_t> content);
    // The same for the `size` bytes that `content` hands out (content_source.h).
    void start(ContentSource& content, std::size_t size);

    bool done() const { return pos_ >= size_; }
    std::size_t position() const { return pos_; }

    // Flag groups one call of encodeGroups appends at most: enough that the call
    // costs nothing per byte, few enough that its scratch stays small (8.5 KiB of
    // tokens, from 72 KiB of content at most).
    static constexpr std::size_t kGroupsPerCall = 512;
    // The room one call's groups take while they are written: their bytes, at most
    // 17 a group, and a word of literals copied past them.
    static constexpr std::size_t kRoomPerCall =
        kGroupsPerCall * (1 + 2 * kTokensPerGroup) + kTokensPerGroup;

    // Appends the next flag groups (each a flag byte and up to eight tokens) to
    // `out`, at most kGroupsPerCall of them. Returns the position after each group
    // appended, in order (valid until the next call): progress is reported group by
    // group.
    std::span<const std::size_t> encodeGroups(std::vector<std::uint8_t>& out);

  private:
    InMemoryContent inMemory_;  // the source of a content started as a span
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::unique_ptr<TokenSearch> search_;
};

// The token stream of `content` (a data block adds the checksum: data_block.h),
// made by `encoder`, which is then done. `onGroup(position)` runs after every flag
// group with the number of input bytes encoded so far.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> EncodeTokens(TokenEncoder& encoder, std::span<const std::uint8_t> content,
                                       OnGroup&& onGroup = {}) {
    std::vector<std::uint8_t> block;
    block.reserve(content.size() + content.size() / 8 + 32);  // the whole stream
    encoder.start(content);
    while (!encoder.done()) {
        for (const std::size_t position : encoder.encodeGroups(block))
            onGroup(position);
    }
    return block;
}

// The same with an encoder of its own.
template <class OnGroup = NoProgress>
std::vector<std::uint8_t> EncodeTokens(std::span<const std::uint8_t> content,
                                       OnGroup&& onGroup = {}) {
    TokenEncoder encoder;
    return EncodeTokens(encoder, content, onGroup);
}
}  // namespace core
