#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::test {

// "07 61 62 63" -> bytes; spaces are ignored.
std::vector<std::uint8_t> Hex(std::string_view text);
std::string ToHex(std::span<const std::uint8_t> bytes);

}  // namespace core::test
