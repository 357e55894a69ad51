#pragma once

// The parts of a product block that info shows and diff names. Readers know the
// block by its mark alone and skip its 46 bytes whole; since it stands where the
// first entry record would, its parts are told as a record reader reads those
// bytes: a name byte, the five 32-bit fields of a record (method, content size,
// reserved, time stamp, data size), and the 25 bytes of text after them that
// hold the mark (offsets 34 to 43). Nothing here gives those parts a meaning.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "terminal/json_writer.h"

namespace pbo {

enum class BlockFieldKind { Byte, Mark32, Number32, Text };

struct ProductBlockField {
    const char* name;  // as diff names it and info's JSON keys it
    std::size_t offset;
    std::size_t size;
    BlockFieldKind kind;
};

inline constexpr ProductBlockField kProductBlockFields[] = {
    {"nameByte", 0, 1, BlockFieldKind::Byte},        {"methodField", 1, 4, BlockFieldKind::Mark32},
    {"contentSize", 5, 4, BlockFieldKind::Number32}, {"reserved", 9, 4, BlockFieldKind::Number32},
    {"timeStamp", 13, 4, BlockFieldKind::Number32},  {"dataSize", 17, 4, BlockFieldKind::Number32},
    {"text", 21, 25, BlockFieldKind::Text},
};

// The names of the parts whose bytes differ between two blocks (either may be
// cut short by the end of its file: a part it does not hold whole differs from
// one the other holds).
std::vector<std::string> ProductBlockDifferences(std::span<const std::uint8_t> a,
                                                 std::span<const std::uint8_t> b);

// `block` as a JSON object: its size, its bytes in hex, and each part it holds
// whole, by the raw value of its bytes.
void WriteProductBlockJson(JsonWriter& json, std::span<const std::uint8_t> block);

}  // namespace pbo
