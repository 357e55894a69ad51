#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pbo {

// The match the format's reference scan chooses at each position of one content, in
// increasing order of position: the longest match of at least 3 bytes within the
// last 4095 positions (18 virtual spaces before the data included); among equally
// long ones the farthest, except that a match as long as the whole lookahead is
// taken from the nearest place it occurs.
//
// Reads the content in place and never copies it: only the first and the last few
// kilobytes are held again, padded, so that word-wide reads near either end stay
// inside a buffer. Memory beside the content is a fixed ~200 KiB.
class MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> content);

    // The match at `pos` with a lookahead of m bytes (3..18, at most the bytes
    // left); returns its length, 0 for none, and sets `distance` (1..4095).
    // Positions must be asked in increasing order.
    std::size_t find(std::size_t pos, std::size_t m, std::size_t& distance);

  private:
    // One run of a byte repeated at least three times: [start, end) in virtual
    // positions (end is the first position holding another byte, or the end of
    // the text). Runs are numbered from 1 in the order they are found.
    struct Run {
        std::int32_t start;
        std::int32_t end;
        std::uint32_t prevSameByte;  // the run of the same byte before it
        std::uint32_t nextSameByte;  // the one after it, once there is one
        std::uint32_t prevSameKey;   // the run before it of the same byte and next byte
        std::uint8_t byte;
    };

    std::size_t search(std::size_t v, std::size_t m, std::size_t& from);
    std::size_t searchRun(std::size_t v, std::size_t m, std::size_t& from);
    std::size_t repeatFullMatch(std::size_t v) const;
    void insertUpTo(std::size_t end);
    void addRun(std::size_t start);
    std::size_t runEnd(std::size_t v, std::uint8_t byte) const;
    std::uint8_t virtualByte(std::size_t v) const;

    bool live(std::uint32_t id) const { return id != 0 && id + kRunRing >= nextRun_; }
    Run& run(std::uint32_t id) { return runs_[id % kRunRing]; }
    std::uint32_t oldestLiveRun(std::uint8_t byte, std::size_t floor);

    const std::uint8_t* at(std::size_t v) const { return origin_ + (v - shift_); }
    void enterSpan(std::size_t v);

    static constexpr std::size_t kRunRing = 2048;  // more runs than fit in a window

    std::span<const std::uint8_t> content_;
    std::size_t textEnd_;  // virtual end: spaces + content

    // Where the text is read from: at(v) = origin_ + (v - shift_), valid for v
    // below spanEnd_. The first and last spans are padded copies of the content's
    // ends; the middle one is the content itself.
    const std::uint8_t* origin_ = nullptr;
    std::size_t shift_ = 0;
    std::size_t spanEnd_ = 0;
    int span_ = 0;
    std::vector<std::uint8_t> head_;
    std::vector<std::uint8_t> tail_;

    // Hash chains by three and by six bytes over positions outside runs; by
    // position modulo the ring, the next older member of the chain.
    std::vector<std::int32_t> head3_;
    std::vector<std::int32_t> head6_;
    std::vector<std::int32_t> prev3_;
    std::vector<std::int32_t> prev6_;
    std::size_t inserted_ = 0;  // virtual positions below this are indexed
    std::size_t runCover_ = 0;  // positions below this inside the last run need no index

    std::vector<Run> runs_;
    std::uint32_t nextRun_ = 1;
    std::array<std::uint32_t, 256> runHead_{};  // newest run of each byte
    std::array<std::uint32_t, 256> runTail_{};  // oldest run of each byte still of use
    std::vector<std::uint32_t> runKeyHead_;     // newest run by byte and next byte

    // Distance (at most 19) of the last match when it filled a whole 18-byte
    // lookahead; 0 otherwise. See repeatFullMatch.
    std::size_t lastFullDistance_ = 0;
};

}  // namespace pbo
