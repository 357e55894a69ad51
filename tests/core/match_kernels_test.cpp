#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/match_kernels.h"
#include "core/token_stream.h"

namespace core {
namespace {

// The window test of sixteen links at once, both kernels against the plain rule, at
// the window's edge, for a link of 0 ("none"), and at positions past 2^31 and near
// the top of the 32-bit numbering, where a signed compare would go wrong.
TEST(MatchKernels, NearLinksIsTheWindowTestOfEachPosition) {
    const std::uint32_t window = static_cast<std::uint32_t>(kMaxDistance);
    const std::uint32_t firsts[] = {4096,        4097,        8192,       0x7FFFF000u,
                                    0x80000000u, 0x80000007u, 0xFFFDF000u};
    for (const std::uint32_t first : firsts) {
        SCOPED_TRACE(first);
        // Each position's link at its window's edge, one past it, or none, in turn;
        // and every link just inside.
        std::array<std::uint32_t, 16> edge{};
        std::array<std::uint32_t, 16> inside{};
        unsigned expected = 0;
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t t = first + i;
            switch (i % 3) {
                case 0:
                    edge[i] = t - window;  // the farthest in the window
                    expected |= 1u << i;
                    break;
                case 1:
                    edge[i] = t - window - 1;  // one past it
                    break;
                default:
                    edge[i] = 0;
            }
            inside[i] = t - 1;
        }
        EXPECT_EQ(PortableKernel::NearLinks(edge.data(), first), expected);
        EXPECT_EQ(PortableKernel::NearLinks(inside.data(), first), 0xFFFFu);
#if CORE_SSE2_KERNEL
        if (HasSse2Kernel()) {
            EXPECT_EQ(Sse2Kernel::NearLinks(edge.data(), first), expected);
            EXPECT_EQ(Sse2Kernel::NearLinks(inside.data(), first), 0xFFFFu);
        }
#endif
    }
}

}  // namespace
}  // namespace core
