#pragma once

// The byte string of every test, benchmark, fuzz seed and demo archive: one alias,
// so that contents pass between their helpers without conversions.

#include <cstdint>
#include <vector>

namespace support {

using Bytes = std::vector<std::uint8_t>;

}  // namespace support
