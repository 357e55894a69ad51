#pragma once

// The two wide compares of the match finder (match_finder.h), in two kernels that
// give the same answers: plain C++ for any processor, and SSE2. The 32-bit release
// runs on processors that may lack SSE2, so the encoder picks the kernel when it
// starts (HasSse2Kernel); on x86-64 SSE2 is always there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/token_stream.h"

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

    // Bit i set when links[i], the link of position first + i, lies in that
    // position's window (links[i] + kMaxDistance >= first + i), for i in 0..15.
    static unsigned NearLinks(const std::uint32_t* links, std::uint32_t first) {
        unsigned mask = 0;
        for (std::uint32_t i = 0; i < 16; ++i)
            mask |= unsigned{links[i] + static_cast<std::uint32_t>(kMaxDistance) >= first + i} << i;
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

    // As PortableKernel::NearLinks: links[i] + kMaxDistance - i >= first, compared
    // unsigned as signed with the top bit flipped. Nothing wraps: a link is 0 or a
    // position below 2^32 - 128 KiB, and first is above kMaxDistance.
    CORE_TARGET_SSE2 static unsigned NearLinks(const std::uint32_t* links, std::uint32_t first) {
        // Written out, not in a lambda: on 32-bit x86 only a function marked for
        // SSE2 may run its instructions.
        const __m128i flip = _mm_set1_epi32(INT32_MIN);
        const __m128i floor =
            _mm_xor_si128(_mm_set1_epi32(static_cast<std::int32_t>(first - 1)), flip);
        const auto* const quarters = reinterpret_cast<const __m128i*>(links);
        const auto window = static_cast<std::int32_t>(kMaxDistance);
        const __m128i reach0 = _mm_add_epi32(
            _mm_loadu_si128(quarters), _mm_setr_epi32(window, window - 1, window - 2, window - 3));
        const __m128i reach1 =
            _mm_add_epi32(_mm_loadu_si128(quarters + 1),
                          _mm_setr_epi32(window - 4, window - 5, window - 6, window - 7));
        const __m128i reach2 =
            _mm_add_epi32(_mm_loadu_si128(quarters + 2),
                          _mm_setr_epi32(window - 8, window - 9, window - 10, window - 11));
        const __m128i reach3 =
            _mm_add_epi32(_mm_loadu_si128(quarters + 3),
                          _mm_setr_epi32(window - 12, window - 13, window - 14, window - 15));
        const __m128i low = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_xor_si128(reach0, flip), floor),
                                            _mm_cmpgt_epi32(_mm_xor_si128(reach1, flip), floor));
        const __m128i high = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_xor_si128(reach2, flip), floor),
                                             _mm_cmpgt_epi32(_mm_xor_si128(reach3, flip), floor));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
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
