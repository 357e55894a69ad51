#pragma once

// The two wide compares of the match finder (match_finder.h), in two kernels that
// give the same answers: plain C++ for any processor, and SSE2. The 32-bit release
// runs on processors that may lack SSE2, so the encoder picks the kernel when it
// starts (HasSse2Kernel); on x86-64 SSE2 is always there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define CORE_SSE2_KERNEL 1
// Code that may run SSE2 instructions, even where the build's baseline lacks them.
#define CORE_TARGET_SSE2 __attribute__((target("sse2")))
#else
#define CORE_SSE2_KERNEL 0
#endif

namespace core {

struct PortableKernel {
    // Bytes that a and b have in common from the start, at most `limit` (<= 18).
    // Reads 18 bytes of each.
    static std::size_t Prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
        std::size_t n = 0;
        for (; n < 16; n += 8) {
            const std::uint64_t diff = Load64(a + n) ^ Load64(b + n);
            if (diff != 0) {
                n += static_cast<std::size_t>(std::countr_zero(diff)) >> 3;
                return n < limit ? n : limit;
            }
        }
        n += a[16] != b[16] ? 0 : a[17] != b[17] ? 1 : 2;
        return n < limit ? n : limit;
    }

    // Bit i set when p[i], p[i + 1] and p[i + 2] are equal, for i in 0..15.
    static unsigned RunMask(const std::uint8_t* p) {
        unsigned mask = 0;
        for (unsigned i = 0; i < 16; ++i)
            mask |= unsigned{p[i] == p[i + 1] && p[i + 1] == p[i + 2]} << i;
        return mask;
    }

    static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};

#if CORE_SSE2_KERNEL
struct Sse2Kernel {
    CORE_TARGET_SSE2 static std::size_t Prefix(const std::uint8_t* a, const std::uint8_t* b,
                                               std::size_t limit) {
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        const auto differ = static_cast<unsigned>(_mm_movemask_epi8(same)) ^ 0xFFFFu;
        std::size_t n = differ != 0      ? static_cast<std::size_t>(std::countr_zero(differ))
                        : a[16] != b[16] ? 16
                        : a[17] != b[17] ? 17
                                         : 18;
        return n < limit ? n : limit;
    }

    CORE_TARGET_SSE2 static unsigned RunMask(const std::uint8_t* p) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b0, b1), _mm_cmpeq_epi8(b1, b2))));
    }
};
#endif

// Whether this processor runs the SSE2 kernel.
inline bool HasSse2Kernel() {
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    __builtin_cpu_init();  // idempotent; a library's callers may come before its constructors
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

}  // namespace core
