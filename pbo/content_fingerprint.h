#pragma once

// What an entry holds, told apart by content: its size and two independent 64-bit
// hashes of its bytes, so that entries of equal fingerprints hold the same bytes but
// for a chance too small to matter. The archives' own checksums are too weak for
// this (they only add the bytes up). Diff and patch make both decide by it.

#include <cstdint>
#include <span>

namespace pbo {

struct ContentFingerprint {
    std::uint64_t size = 0;
    std::uint64_t fnv = 0xcbf29ce484222325ull;
    std::uint64_t mix = 0x9e3779b97f4a7c15ull;
    bool operator==(const ContentFingerprint&) const = default;

    // Takes in the next bytes of the entry: the same for any split into pieces.
    void add(std::span<const std::uint8_t> bytes) {
        size += bytes.size();
        for (const std::uint8_t b : bytes) {
            fnv = (fnv ^ b) * 0x100000001b3ull;
            mix = (mix + b + 1) * 0xff51afd7ed558ccdull;
            mix ^= mix >> 29;
        }
    }
};

}  // namespace pbo
