#include "core/byte_sum.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

namespace {
std::uint32_t SumBytes(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}
}  // namespace

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    std::uint32_t sum = 0;
#ifdef __SSE2__
    // psadbw against zero adds eight bytes into each 64-bit lane; the lanes cannot
    // overflow before 2^56 bytes, so the low 32 bits are taken only at the end.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero;
    __m128i acc1 = zero;
    for (; left >= 32; left -= 32, p += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(b, zero));
    }
    const __m128i acc = _mm_add_epi64(acc0, acc1);
    sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc)) +
          static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
#else
    // Blocks of 64 KiB keep each 32-bit lane of the vectorised inner loop far from
    // overflow; the compiler turns the loop into wide byte-widening adds.
    constexpr std::size_t kBlock = 1u << 16;
    for (; left > kBlock; left -= kBlock, p += kBlock)
        sum += SumBytes(p, kBlock);
#endif
    return sum + SumBytes(p, left);
}

}  // namespace core
