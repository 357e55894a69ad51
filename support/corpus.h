#pragma once

// Deterministic generated inputs for tests, benchmarks and fuzz seeds. The same
// (kind, size, seed) always gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace support::corpus {

using support::Bytes;

Bytes Text(std::size_t size, std::uint32_t seed = 1);        // words, lines, script-like
Bytes BinaryLike(std::size_t size, std::uint32_t seed = 1);  // records, small ints, floats
Bytes Random(std::size_t size, std::uint32_t seed = 1);      // incompressible
Bytes Run(std::size_t size, std::uint8_t byte);              // one repeated byte
Bytes Periodic(std::size_t size, std::size_t period, std::uint32_t seed = 1);
Bytes Alphabet(std::size_t size, std::string_view letters, std::uint32_t seed = 1);
// Blocks of the kinds above, back to back.
Bytes Mixed(std::size_t size, std::uint32_t seed = 1);

Bytes FromString(std::string_view s);

}  // namespace support::corpus
