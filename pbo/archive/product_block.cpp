/*
 * Compares product blocks and writes them as JSON by the parts listed in kProductBlockFields. Both
 * functions walk those parts through PartOf, which gives an empty span for a part the block does
 * not hold whole, so a block cut short is still compared and shown by the parts it has.
 */
#include "archive/product_block.h"

#include <algorithm>

#include "core/little_endian.h"

namespace pbo {

namespace {

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes of `field` in `block`, or none when the block does not hold it whole.
std::span<const std::uint8_t> PartOf(std::span<const std::uint8_t> block,
                                     const ProductBlockField& field) {
    // A 30-byte block holds "dataSize" (17 + 4 = 21) but not "text" (21 + 25 = 46), so "text"
    // comes back empty.
    if (block.size() < field.offset + field.size)
        return {};
    return block.subspan(field.offset, field.size);
}

}  // namespace

std::vector<std::string> ProductBlockDifferences(std::span<const std::uint8_t> a,
                                                 std::span<const std::uint8_t> b) {
    std::vector<std::string> names;
    for (const ProductBlockField& field : kProductBlockFields) {
        const auto partA = PartOf(a, field);
        const auto partB = PartOf(b, field);
        // A missing part equals only another missing part.
        if (!std::equal(partA.begin(), partA.end(), partB.begin(), partB.end()))
            names.push_back(field.name);
    }
    // Bytes past the 46 lie in no part, so a 50-byte block matching a 46-byte one differs only by
    // "size".
    if (names.empty() && a.size() != b.size())
        names.push_back("size");
    return names;
}

void WriteProductBlockJson(JsonWriter& json, std::span<const std::uint8_t> block) {
    json.beginObject().key("size").number(static_cast<std::uint64_t>(block.size()));
    json.key("hex").hexBytes(AsText(block));
    for (const ProductBlockField& field : kProductBlockFields) {
        const auto part = PartOf(block, field);
        if (part.empty())
            continue;
        switch (field.kind) {
            case BlockFieldKind::Byte:
                json.key(field.name).number(static_cast<std::uint32_t>(part[0]));
                break;
            case BlockFieldKind::Mark32:
                json.key(field.name).hex32(core::LoadU32Le(part.data()));
                break;
            // Read signed, so the bytes FF FF FF FF show as -1.
            case BlockFieldKind::Number32:
                json.key(field.name)
                    .number(static_cast<std::int32_t>(core::LoadU32Le(part.data())));
                break;
            case BlockFieldKind::Text:
                json.name(field.name, AsText(part));
                break;
        }
    }
    json.endObject();
}

}  // namespace pbo
