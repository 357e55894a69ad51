/*
 * Builds archive images for the reliability tests. Build packs each item's contents with one
 * shared encoder and writes a header of records, then the packed blocks in item order. The named
 * builders use Build for hostile, duplicate, empty and long names. The damage builders change
 * copies of a valid image: they cut it short, flip single bits, overwrite size fields and place
 * the product mark alone. AllDamagedArchives collects the four damage sets in that order, each
 * archive tagged with a DamageKind and a label.
 */
#include "bad_archives.h"

#include <climits>
#include <cstdio>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "core/little_endian.h"
#include "core/token_stream.h"
#include "corpus.h"

namespace reliability {
namespace {

// Every record gets the same fixed stamp, so images differ only where their items differ.
constexpr std::int32_t kStamp = 1120737600;

struct Item {
    std::string name;
    Bytes contents;
    bool stored = false;
};

// PackedRecord is given only the content size, so each record's dataSize is then set to its
// block's real packed length.
Bytes Build(const std::vector<Item>& items) {
    std::vector<core::EntryRecord> records;
    std::vector<Bytes> blocks;
    core::TokenEncoder encoder;
    for (const auto& item : items) {
        const auto method = item.stored ? core::PackMethod::Stored : core::PackMethod::Compressed;
        blocks.push_back(core::PackedDataBlock(encoder, item.contents, method));
        records.push_back(core::PackedRecord(item.name, item.contents.size(), kStamp, method));
        records.back().dataSize = static_cast<std::int32_t>(blocks.back().size());
    }
    Bytes image;
    core::AppendHeader(image, records);
    for (const auto& block : blocks)
        image.insert(image.end(), block.begin(), block.end());
    return image;
}

Item GoodItem() {
    return {kGoodName, GoodContents()};
}

// Bytes outside 0x20..0x7E become "<XX>": "a\x01b" prints as "a<01>b", so labels stay readable in
// test names.
std::string Printable(const std::string& name) {
    std::string out;
    for (const unsigned char c : name) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Offset of the first record's field `fieldFromNameEnd` (1 method, 5 content size,
// 17 data size) for a record starting at `recordStart` with a name of `nameLength`.
std::size_t FieldOffset(std::size_t recordStart, std::size_t nameLength,
                        std::size_t fieldFromNameEnd) {
    // For a record at 0 with a 5-byte name, the data size is at 0 + 5 + 17 = 22.
    return recordStart + nameLength + fieldFromNameEnd;
}

// Writes the value's 32 bits little-endian at `offset`: -1 becomes FF FF FF FF, INT_MIN 00 00 00
// 80. The offset plus 4 must lie inside the image, which is taken by value, so each call damages
// its own copy.
DamagedArchive WithField(const std::string& label, Bytes image, std::size_t offset,
                         std::int32_t value) {
    core::StoreU32Le(image.data() + offset, static_cast<std::uint32_t>(value));
    return {DamageKind::SizeField, label, std::move(image)};
}

}  // namespace

Bytes GoodContents() {
    return support::corpus::Text(120, 7);
}

std::vector<NameCase> HostileNameCases() {
    std::vector<NameCase> cases = {
        {"parent", "..\\x"},
        {"parent-slash", "../x"},
        {"deep-parent", "a\\..\\..\\x"},
        {"deep-parent-slash", "a/../../x"},
        {"rooted", "\\x"},
        {"rooted-slash", "/x"},
        {"unc", "\\\\srv\\share\\x"},
        {"device-path", "\\\\?\\C:\\x"},
        {"drive-relative", "C:x"},
        {"stream", "x::$DATA"},
        {"con", "CON"},
        {"nul-ext", "nul.txt"},
        {"aux-ext", "AUX.txt"},
        {"com1", "COM1"},
        {"device-in-folder", "dir\\PRN"},
        {"conin", "CONIN$"},
        {"conout-ext", "conout$.txt"},
        {"conin-in-folder", "x\\CONIN$"},
        {"com0", "COM0"},
        {"lpt0-ext", "lpt0.log"},
        // The superscript ports, in UTF-8 and as the Windows-1252 bytes.
        {"com-superscript-1", "COM\xC2\xB9"},
        {"lpt-superscript-3", "LPT\xC2\xB3.txt"},
        {"com-superscript-2-ansi", "COM\xB2"},
        {"lpt-superscript-1-ansi", "dir\\lpt\xB9"},
        {"trailing-dot", "name."},
        {"trailing-space", "name "},
        {"folder-trailing-dot", "dir.\\x"},
        {"control-char", std::string("a\x01") + "b"},
        {"tab", "a\tb"},
        {"wildcard", "a*b"},
    };
    // Labels gain the printable name: "tab" becomes "tab [a<09>b]".
    for (auto& c : cases)
        c.label += " [" + Printable(c.name) + "]";
    return cases;
}

// The good entry follows the hostile one, with the same packing method.
Bytes ArchiveWithHostileName(const std::string& hostile, bool stored) {
    return Build({{hostile, support::corpus::FromString("hostile"), stored},
                  {kGoodName, GoodContents(), stored}});
}

// Both copies of `name` and the good item are compressed, since Item's `stored` defaults to false.
Bytes ArchiveWithDuplicateName(const std::string& name, const Bytes& first, const Bytes& later) {
    return Build({{name, first}, {name, later}, GoodItem()});
}

Bytes ArchiveWithEmptyNameFirst() {
    // The record after the empty name would describe a good file, but it is data now.
    Bytes image(core::kEndRecordSize, 0);
    const Bytes rest = Build({GoodItem()});
    image.insert(image.end(), rest.begin(), rest.end());
    return image;
}

Bytes ArchiveWithLongName(std::size_t length) {
    std::string name(length, 'n');
    return Build({{name, support::corpus::FromString("long")}, GoodItem()});
}

// Mixes compressed and stored entries, a name with a folder and an empty file; the truncation and
// bit-flip sets start from this image.
Bytes SmallMixedArchive() {
    return Build({
        {"a.txt", support::corpus::Text(40, 3)},
        {"sub\\b.bin", support::corpus::BinaryLike(24, 4), true},
        {"empty.txt", {}},
        {"c.txt", support::corpus::Periodic(36, 5, 6)},
        {"d.dat", support::corpus::FromString("stored!"), true},
    });
}

const char* KindName(DamageKind kind) {
    switch (kind) {
        case DamageKind::Truncated:
            return "truncated";
        case DamageKind::BitFlip:
            return "bit-flip";
        case DamageKind::SizeField:
            return "size-field";
        case DamageKind::ProductMarkOnly:
            return "product-mark";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::vector<DamagedArchive> TruncatedArchives() {
    const Bytes whole = SmallMixedArchive();
    std::vector<DamagedArchive> out;
    // n runs up to size − 1, so every image is shorter than the whole, from the empty image up.
    for (std::size_t n = 0; n < whole.size(); ++n)
        out.push_back({DamageKind::Truncated, "cut-at-" + std::to_string(n),
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))});
    return out;
}

std::vector<DamagedArchive> BitFlippedArchives() {
    const Bytes whole = SmallMixedArchive();
    std::vector<DamagedArchive> out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Each byte gives eight images, one per flipped bit, labelled "flip-<byte>-<bit>".
        for (int bit = 0; bit < 8; ++bit) {
            Bytes image = whole;
            image[i] ^= static_cast<std::uint8_t>(1u << bit);
            out.push_back({DamageKind::BitFlip,
                           "flip-" + std::to_string(i) + "-" + std::to_string(bit),
                           std::move(image)});
        }
    }
    return out;
}

std::vector<DamagedArchive> SizeFieldArchives() {
    // First record "c.txt" (compressed, 50 bytes), second "s.bin" (stored, 30 bytes),
    // then the good entry.
    const Bytes base = Build({{"c.txt", support::corpus::Text(50, 9)},
                              {"s.bin", support::corpus::Random(30, 9), true},
                              GoodItem()});
    const std::size_t first = 0;
    // A record takes its name's length plus kEndRecordSize bytes, so "c.txt" ends and "s.bin"
    // starts at 5 + kEndRecordSize.
    const std::size_t second = 5 + core::kEndRecordSize;
    // One past the bound that MaxExpansion gives for the whole image, and one past the image's own
    // length, with both cast to int32.
    const std::int32_t beyondExpansion =
        static_cast<std::int32_t>(core::MaxExpansion(base.size()) + 1);
    const std::int32_t beyondImage = static_cast<std::int32_t>(base.size() + 1);

    struct Field {
        const char* what;
        std::size_t offset;
    };
    const Field fields[] = {
        {"compressed-content-size", FieldOffset(first, 5, 5)},
        {"compressed-data-size", FieldOffset(first, 5, 17)},
        {"stored-data-size", FieldOffset(second, 5, 17)},
        {"stored-content-size", FieldOffset(second, 5, 5)},
    };
    const std::pair<const char*, std::int32_t> values[] = {
        {"0", 0},
        {"-1", -1},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"beyond-expansion", beyondExpansion},
        {"beyond-image", beyondImage},
    };
    std::vector<DamagedArchive> out;
    // Four fields times six values give 24 images, each changing one field of a fresh copy of
    // `base`.
    for (const auto& field : fields)
        for (const auto& [name, value] : values)
            out.push_back(
                WithField(std::string(field.what) + "=" + name, base, field.offset, value));
    return out;
}

std::vector<DamagedArchive> ProductMarkArchives() {
    // A zeroed product block holding the mark at kProductMarkOffset.
    Bytes block(core::kProductBlockSize, 0);
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              block.begin() + core::kProductMarkOffset);
    std::vector<DamagedArchive> out;
    // The mark alone: 44 bytes (the mark ends the image), then the whole 46-byte block.
    out.push_back({DamageKind::ProductMarkOnly, "mark-ends-image",
                   Bytes(block.begin(),
                         block.begin() + core::kProductMarkOffset + core::kProductMark.size())});
    out.push_back({DamageKind::ProductMarkOnly, "block-alone", block});
    Bytes partial = block;
    const Bytes archive = SmallMixedArchive();
    // The block is followed by only the first 10 bytes of a valid archive.
    partial.insert(partial.end(), archive.begin(), archive.begin() + 10);
    out.push_back({DamageKind::ProductMarkOnly, "block-then-cut-header", partial});
    // Filler up to the mark's offset, then the mark without its last byte.
    Bytes markAtEnd(core::kProductMarkOffset, 'x');
    markAtEnd.insert(markAtEnd.end(), core::kProductMark.begin(), core::kProductMark.end() - 1);
    out.push_back({DamageKind::ProductMarkOnly, "mark-cut-short", markAtEnd});
    return out;
}

std::vector<DamagedArchive> AllDamagedArchives() {
    std::vector<DamagedArchive> all;
    // The elements of an initializer list are const, so `part` is a copy of each set, and its
    // archives are then moved into `all`.
    for (auto part :
         {TruncatedArchives(), BitFlippedArchives(), SizeFieldArchives(), ProductMarkArchives()})
        for (auto& a : part)
            all.push_back(std::move(a));
    return all;
}

}  // namespace reliability
