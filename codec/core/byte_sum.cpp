#include "byte_sum.h"

namespace pbo {

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
    // Blocks of 64 KiB keep each 32-bit lane of the vectorised inner loop far from
    // overflow; the compiler turns the loop into wide byte-widening adds.
    constexpr std::size_t kBlock = 1u << 16;
    std::uint32_t sum = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = left < kBlock ? left : kBlock;
        std::uint32_t block = 0;
        for (std::size_t i = 0; i < n; ++i) block += p[i];
        sum += block;
        p += n;
        left -= n;
    }
    return sum;
}

}  // namespace pbo
