/*
 * Tests ByteSum, which adds bytes as unsigned values into a 32-bit total that wraps modulo 2^32.
 */
#include <gtest/gtest.h>

#include "core/byte_sum.h"
#include "corpus.h"

namespace core {
namespace {

TEST(ByteSum, AddsBytesAsUnsignedValues) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // 97 + 98 + 99 = 294.
    EXPECT_EQ(ByteSum(abc), 294u);
    const std::uint8_t high[] = {0xFF, 0x80};
    EXPECT_EQ(ByteSum(high), 0xFFu + 0x80u);
    EXPECT_EQ(ByteSum({}), 0u);
}

TEST(ByteSum, WrapsModulo2To32) {
    // Sums near and past 2^32.
    const auto bytes = support::corpus::Run((1u << 24) + 1, 0xFF);
    EXPECT_EQ(ByteSum(bytes), static_cast<std::uint32_t>(((1ull << 24) + 1) * 255));
    const auto many = support::corpus::Run(20'000'000, 0xFF);
    // 20,000,000 × 255 = 5,100,000,000, which wraps to 805,032,704.
    EXPECT_EQ(ByteSum(many), static_cast<std::uint32_t>(20'000'000ull * 255));
}

}  // namespace
}  // namespace core
