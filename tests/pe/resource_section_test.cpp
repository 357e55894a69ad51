// The resource section read and written over hand-made images: the tree read back as
// it was made, rewritten in place or as a new section, the headers that depend on it,
// the certificate dropped, and images that cannot be read or rewritten refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hex.h"
#include "pe/pe_image.h"
#include "pe/resource_section.h"
#include "pe/resource_tree.h"
#include "test_image.h"

namespace pe::test {
namespace {

using core::test::Hex;

// A tree made by hand at RVA 0x2000: type "AB" name 1 language 0x409 (code page 1252,
// "xyz"), and type 10 name 7 language 0 ("hi").
const Bytes kHandMadeTree = Hex(
    // root: one named entry, one numbered
    "00000000 00000000 0000 0000 0100 0100"
    "80000080 20000080"  // "AB" (name at 0x80) -> table 0x20
    "0a000000 38000080"  // 10 -> table 0x38
    // type "AB": name 1 -> table 0x50
    "00000000 00000000 0000 0000 0000 0100  01000000 50000080"
    // type 10: name 7 -> table 0x68
    "00000000 00000000 0000 0000 0000 0100  07000000 68000080"
    // "AB"/1: language 0x409 -> leaf 0x90
    "00000000 00000000 0000 0000 0000 0100  09040000 90000000"
    // 10/7: language 0 -> leaf 0xa0
    "00000000 00000000 0000 0000 0000 0100  00000000 a0000000"
    // 0x80: the name "AB", padded
    "0200 4100 4200 0000 00000000 00000000"
    // 0x90, 0xa0: the leaves (RVA, size, code page, reserved)
    "b0200000 03000000 e4040000 00000000"
    "b4200000 02000000 00000000 00000000"
    // 0xb0: the data
    "78797a00 6869");

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Resource Make(ResourceId type, ResourceId name, std::string_view data,
              std::uint32_t language = 0x409) {
    return {std::move(type), std::move(name), language, 0, Text(data)};
}

TestImage WithTree(bool is64, Bytes tree) {
    TestImage image;
    image.is64 = is64;
    image.sections = {{".text", Bytes(0x300, 0xCC)}, {".rsrc", std::move(tree)}};
    image.resourceSection = 1;
    return image;
}

std::vector<Resource> Read(const Bytes& image) {
    std::string error;
    const auto headers = ReadImageHeaders(image, error);
    EXPECT_TRUE(headers) << error;
    if (!headers)
        return {};
    auto resources = ReadResources(*headers, error);
    EXPECT_TRUE(resources) << error;
    return resources ? *resources : std::vector<Resource>{};
}

Bytes Rewrite(const Bytes& image, const std::vector<Resource>& resources) {
    std::string error;
    auto out = WithResources(image, resources, error);
    EXPECT_TRUE(out) << error;
    return out ? *out : Bytes{};
}

bool SameResources(std::vector<Resource> a, std::vector<Resource> b) {
    const auto key = [](const Resource& r) { return std::tie(r.type, r.name, r.language); };
    const auto byKey = [&](const Resource& x, const Resource& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), byKey);
    std::sort(b.begin(), b.end(), byKey);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const auto& x, const auto& y) {
        return key(x) == key(y) && x.codePage == y.codePage && x.data == y.data;
    });
}

TEST(ResourceTreeTest, ReadsAHandMadeTree) {
    for (const bool is64 : {false, true}) {
        const auto resources = Read(Build(WithTree(is64, kHandMadeTree)));
        ASSERT_EQ(resources.size(), 2u);
        EXPECT_EQ(resources[0].type, ResourceId::Name("AB"));
        EXPECT_EQ(resources[0].name, ResourceId::Number(1));
        EXPECT_EQ(resources[0].language, 0x409u);
        EXPECT_EQ(resources[0].codePage, 1252u);
        EXPECT_EQ(resources[0].data, Text("xyz"));
        EXPECT_EQ(resources[1].type, ResourceId::Number(10));
        EXPECT_EQ(resources[1].name, ResourceId::Number(7));
        EXPECT_EQ(resources[1].data, Text("hi"));
    }
}

// The system's lookups search each table in halves: names first, in ascending order
// of their units ("B" < "BA" < "a"), then numbers in ascending order.
TEST(ResourceTreeTest, WritesEachTableInTheOrderLookupsSearch) {
    const Bytes tree = BuildResourceTree({Make(ResourceId::Number(24), ResourceId::Number(1), "m"),
                                          Make(ResourceId::Name("a"), ResourceId::Number(1), "1"),
                                          Make(ResourceId::Number(3), ResourceId::Number(1), "i"),
                                          Make(ResourceId::Name("BA"), ResourceId::Number(1), "2"),
                                          Make(ResourceId::Name("B"), ResourceId::Number(1), "3")},
                                         0x5000);
    ASSERT_GE(tree.size(), 16u + 5 * 8);
    EXPECT_EQ(U16At(tree, 12), 3u);  // named entries
    EXPECT_EQ(U16At(tree, 14), 2u);  // numbered entries
    std::vector<std::u16string> names;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t at = U32At(tree, 16 + 8 * i) & 0x7FFFFFFF;
        std::u16string name;
        for (std::uint16_t c = 0; c < U16At(tree, at); ++c)
            name.push_back(static_cast<char16_t>(U16At(tree, at + 2 + 2 * c)));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"BA", u"a"}));
    EXPECT_EQ(U32At(tree, 16 + 8 * 3), 3u);
    EXPECT_EQ(U32At(tree, 16 + 8 * 4), 24u);
}

// Each leaf's data on an 8-byte boundary, named by its RVA at the tree's place.
TEST(ResourceTreeTest, PlacesTheDataByRvaOnEightByteBoundaries) {
    const std::vector<Resource> resources = {
        Make(ResourceId::Number(10), ResourceId::Number(1), "abc"),
        Make(ResourceId::Number(10), ResourceId::Number(2), "defgh")};
    const std::uint32_t base = 0x7000;
    const Bytes tree = BuildResourceTree(resources, base);
    // root, one type table, two name tables, then the two leaves.
    const std::size_t leaves = (16 + 8) + (16 + 2 * 8) + 2 * (16 + 8);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t rva = U32At(tree, leaves + 16 * i);
        EXPECT_EQ(rva % 8, 0u);
        const std::size_t at = rva - base;
        ASSERT_LE(at + resources[i].data.size(), tree.size());
        EXPECT_TRUE(std::equal(resources[i].data.begin(), resources[i].data.end(),
                               tree.begin() + static_cast<std::ptrdiff_t>(at)));
    }
}

TEST(ResourceTreeTest, SetReplacesEveryLanguageOfOneNameAndKeepsTheFirstLanguage) {
    std::vector<Resource> resources = {
        Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), "old", 0x407),
        Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), "older", 0x409),
        Make(ResourceId::Name("DLL"), ResourceId::Name("OTHER"), "kept")};
    SetResource(resources, ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), Text("new"), 0);
    SetResource(resources, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"), Text("p"),
                0x409);
    EXPECT_TRUE(SameResources(
        resources, {Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), "new", 0x407),
                    Make(ResourceId::Name("DLL"), ResourceId::Name("OTHER"), "kept"),
                    Make(ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"), "p")}));
    EXPECT_EQ(RemoveResources(resources, ResourceId::Name("DLL")), 2u);
    EXPECT_EQ(resources.size(), 1u);
}

// The resource section last in memory and in the file: rebuilt in place, the other
// sections untouched, every field that depends on its size fixed up.
TEST(ResourceSectionTest, RebuildsTheLastSectionInPlace) {
    for (const bool is64 : {false, true}) {
        const Bytes image = Build(WithTree(is64, kHandMadeTree));
        auto resources = Read(image);
        SetResource(resources, ResourceId::Number(10), ResourceId::Number(7), Bytes(0x2345, 0xAB),
                    0);
        resources.push_back(
            Make(ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1"), "payload"));
        const Bytes out = Rewrite(image, resources);

        EXPECT_TRUE(SameResources(Read(out), resources));
        const std::size_t row = SectionTableOffset(is64) + 40;
        EXPECT_EQ(U16At(out, 0x46), 2u);                 // still two sections
        EXPECT_EQ(U32At(out, row + 12), SectionRva(1));  // at the same address
        const std::uint32_t treeSize = U32At(out, row + 8);
        const std::uint32_t raw = U32At(out, row + 16);
        EXPECT_GT(treeSize, 0x2345u);
        EXPECT_EQ(raw % kFileAlignment, 0u);
        EXPECT_EQ(out.size(), U32At(out, row + 20) + raw);
        EXPECT_EQ(U32At(out, DataDirectoryOffset(is64, 2)), SectionRva(1));
        EXPECT_EQ(U32At(out, DataDirectoryOffset(is64, 2) + 4), treeSize);
        const std::size_t opt = OptionalHeaderOffset();
        EXPECT_EQ(U32At(out, opt + 56), SectionRva(1) + 0x3000);  // SizeOfImage
        EXPECT_EQ(U32At(out, opt + 8), 0x400 + raw);              // SizeOfInitializedData
        EXPECT_EQ(U32At(out, opt + 64), ImageChecksum(out, opt + 64));
        EXPECT_TRUE(std::equal(image.begin() + 0x200, image.begin() + 0x600, out.begin() + 0x200))
            << "the code section moved";
    }
}

// A section after the resources (relocations, say) cannot move in memory; its data
// moves in the file. A tree that still fits the old section's room is written there.
TEST(ResourceSectionTest, RebuildsInPlaceBeforeAnotherSectionWhenTheTreeFits) {
    for (const bool is64 : {false, true}) {
        TestImage layout = WithTree(is64, kHandMadeTree);
        layout.sections.push_back({".reloc", Bytes(0x40, 0x11)});
        const Bytes image = Build(layout);
        auto resources = Read(image);
        resources.push_back(
            Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), std::string(0x200, 'd')));
        const Bytes out = Rewrite(image, resources);

        EXPECT_TRUE(SameResources(Read(out), resources));
        EXPECT_EQ(U16At(out, 0x46), 3u);
        const std::size_t rsrc = SectionTableOffset(is64) + 40, reloc = rsrc + 40;
        EXPECT_EQ(U32At(out, rsrc + 16), 0x400u);  // grown by one file-alignment unit
        EXPECT_EQ(U32At(out, reloc + 12), SectionRva(2));
        EXPECT_EQ(U32At(out, reloc + 20), 0xA00u);  // its data one unit further on
        EXPECT_EQ(out.at(0xA00), 0x11);
        EXPECT_EQ(U32At(out, OptionalHeaderOffset() + 56), SectionRva(2) + 0x1000);
    }
}

// A tree too large for the old room goes into a new last section; the old section
// keeps its addresses, its data cut out of the file.
TEST(ResourceSectionTest, AddsASectionWhenTheTreeOutgrowsItsRoom) {
    for (const bool is64 : {false, true}) {
        TestImage layout = WithTree(is64, kHandMadeTree);
        layout.sections.push_back({".reloc", Bytes(0x40, 0x11)});
        const Bytes image = Build(layout);
        auto resources = Read(image);
        resources.push_back(
            Make(ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"), std::string(0x1800, 'd')));
        const Bytes out = Rewrite(image, resources);

        EXPECT_TRUE(SameResources(Read(out), resources));
        EXPECT_EQ(U16At(out, 0x46), 4u);
        const std::size_t old = SectionTableOffset(is64) + 40, reloc = old + 40, added = reloc + 40;
        EXPECT_EQ(U32At(out, old + 12), SectionRva(1));
        EXPECT_EQ(U32At(out, old + 16), 0u);
        EXPECT_EQ(U32At(out, reloc + 20), 0x600u);  // where the old resources were
        EXPECT_EQ(out.at(0x600), 0x11);
        EXPECT_EQ(std::string(out.begin() + static_cast<std::ptrdiff_t>(added),
                              out.begin() + static_cast<std::ptrdiff_t>(added) + 5),
                  ".rsrc");
        EXPECT_EQ(U32At(out, added + 12), SectionRva(3));
        EXPECT_EQ(U32At(out, added + 20), 0x800u);
        EXPECT_EQ(U32At(out, DataDirectoryOffset(is64, 2)), SectionRva(3));
        EXPECT_EQ(U32At(out, OptionalHeaderOffset() + 56), SectionRva(3) + 0x2000);
        EXPECT_EQ(U32At(out, OptionalHeaderOffset() + 64),
                  ImageChecksum(out, OptionalHeaderOffset() + 64));
    }
}

// The COFF symbol table after the last section moves with the file and stays named.
TEST(ResourceSectionTest, MovesTheSymbolTableWithTheFile) {
    TestImage layout = WithTree(false, kHandMadeTree);
    layout.trailer = Text("symbols and their names");
    const Bytes image = Build(layout);
    auto resources = Read(image);
    resources.push_back(
        Make(ResourceId::Number(10), ResourceId::Number(9), std::string(0x500, 'z')));
    const Bytes out = Rewrite(image, resources);
    const std::uint32_t symbols = U32At(out, 0x44 + 8);
    ASSERT_LE(symbols + layout.trailer.size(), out.size());
    EXPECT_EQ(std::string(out.begin() + symbols, out.begin() + symbols + 23),
              "symbols and their names");
    EXPECT_GT(symbols, U32At(image, 0x44 + 8));
    EXPECT_TRUE(SameResources(Read(out), resources));
}

// A signature cannot cover the changed image: the certificate table goes, bytes and
// directory entry.
TEST(ResourceSectionTest, DropsTheCertificateTable) {
    for (const bool is64 : {false, true}) {
        TestImage layout = WithTree(is64, kHandMadeTree);
        layout.certificate = Bytes(0x48, 0x5A);
        const Bytes image = Build(layout);
        const Bytes out = Rewrite(image, Read(image));
        EXPECT_EQ(U32At(out, DataDirectoryOffset(is64, 4)), 0u);
        EXPECT_EQ(U32At(out, DataDirectoryOffset(is64, 4) + 4), 0u);
        EXPECT_EQ(out.size(), image.size() - layout.certificate.size());
        EXPECT_EQ(U16At(out, 0x46), 2u) << "the resources are still rebuilt in place";
    }
}

TEST(ResourceSectionTest, SameInputGivesTheSameImageWhateverTheOrderOfResources) {
    const Bytes image = Build(WithTree(false, kHandMadeTree));
    auto resources = Read(image);
    for (int n = 1; n <= 83; ++n)
        resources.push_back(Make(ResourceId::Name("RCDATA1"),
                                 ResourceId::Name("PATCH" + std::to_string(n)),
                                 std::string(static_cast<std::size_t>(n), 'x')));
    const Bytes first = Rewrite(image, resources);
    std::reverse(resources.begin(), resources.end());
    EXPECT_EQ(Rewrite(image, resources), first);
    EXPECT_EQ(Rewrite(first, Read(first)), first) << "a rewrite of a rewrite changes nothing";
}

TEST(ResourceSectionTest, ImagesWithoutResourcesGetTheirFirst) {
    TestImage layout;
    layout.sections = {{".text", Bytes(0x10, 0x90)}};
    const Bytes image = Build(layout);
    EXPECT_TRUE(Read(image).empty());
    const std::vector<Resource> resources = {
        Make(ResourceId::Number(10), ResourceId::Number(1), "first")};
    EXPECT_TRUE(SameResources(Read(Rewrite(image, resources)), resources));
}

struct BadImageCase {
    const char* what;
    Bytes image;
    const char* error;  // the start of the message
};

Bytes Patched(Bytes image, std::size_t at, std::uint32_t value, int width = 4) {
    for (int i = 0; i < width; ++i)
        image.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return image;
}

// What a rewrite of the image's own resources says first: reading its headers, its
// tree, or placing the tree.
std::string FirstError(const Bytes& image) {
    std::string error;
    const auto headers = ReadImageHeaders(image, error);
    if (!headers)
        return error;
    const auto resources = ReadResources(*headers, error);
    if (!resources)
        return error;
    return WithResources(image, *resources, error) ? "" : error;
}

TEST(ResourceSectionTest, RefusesImagesItCannotRead) {
    const Bytes good = Build(WithTree(false, kHandMadeTree));
    const std::size_t root = 0x600;  // the tree's file offset in the good image
    TestImage crowded = WithTree(false, kHandMadeTree);
    crowded.sections.push_back({".reloc", Bytes(0x10, 1)});
    crowded.sizeOfHeaders = static_cast<std::uint32_t>(SectionTableOffset(false) + 3 * 40);
    const BadImageCase cases[] = {
        {"empty", {}, "not a Windows program (no MZ header)"},
        {"a text file", Text(std::string(200, 'a')), "not a Windows program (no MZ header)"},
        {"PE offset past the end", Patched(good, 0x3C, 0x7FFFFFF0),
         "not a Windows program (no PE header)"},
        {"unknown optional header", Patched(good, OptionalHeaderOffset(), 0x107, 2),
         "not a Windows program (unknown optional header)"},
        {"a section past the end", Patched(good, SectionTableOffset(false) + 40 + 16, 0x100000),
         "damaged program: a section's data lies outside the file"},
        {"file alignment 3", Patched(good, OptionalHeaderOffset() + 36, 3),
         "damaged program: its alignments are not powers of two"},
        {"a table that points to the root", Patched(good, root + 0x34, 0x80000000),
         "damaged resources: a directory table is reached twice"},
        {"a leaf where a table must be", Patched(good, root + 0x18 + 4, 0x90),
         "damaged resources: the tree is not three levels deep"},
        {"a name past the section", Patched(good, root + 0x10, 0x8000FFF0),
         "damaged resources: a name lies outside the section"},
        {"data past the file", Patched(good, root + 0x94, 0x7FFFFFFF),
         "damaged resources: a resource's data lies outside the file"},
    };
    for (const BadImageCase& c : cases)
        EXPECT_EQ(FirstError(c.image).rfind(c.error, 0), 0u)
            << c.what << ": " << FirstError(c.image);

    // A tree that outgrows its room where the section table has no row to spare.
    std::string error;
    const std::vector<Resource> large = {
        Make(ResourceId::Number(10), ResourceId::Number(1), std::string(0x2000, 'L'))};
    EXPECT_FALSE(WithResources(Build(crowded), large, error));
    EXPECT_EQ(error, "the program has no room for another section");
}

// Every byte of the headers and of the tree spoiled in turn, and every field set
// to a size past the file or to a small offset: each image is refused
// or read, never read outside, and what is rewritten reads back as it was given.
TEST(ResourceSectionTest, SurvivesEveryByteOfItsHeadersAndTreeSpoiled) {
    for (const bool is64 : {false, true}) {
        const Bytes good = Build(WithTree(is64, kHandMadeTree));
        for (std::size_t at = 0; at < 0x600 + kHandMadeTree.size(); ++at) {
            for (const std::uint32_t value : {0xFFu, 0x80u, 0x01u, 0x7FFFFFF0u, 0x200u}) {
                Bytes image = good;
                // Single bytes everywhere, and whole 32-bit fields where they start.
                if (value > 0xFF && (at % 4 != 0 || at + 4 > image.size()))
                    continue;
                for (std::size_t i = 0; i < (value > 0xFF ? 4u : 1u); ++i)
                    image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
                std::string error;
                const auto headers = ReadImageHeaders(image, error);
                const auto resources = headers ? ReadResources(*headers, error) : std::nullopt;
                if (!resources)
                    continue;
                const auto out = WithResources(image, *resources, error);
                if (out) {
                    EXPECT_TRUE(SameResources(Read(*out), *resources)) << "byte " << at;
                }
            }
        }
    }
}

// Sums with end-around carry, the checksum field taken as zero, plus the length.
TEST(ImageChecksumTest, SumsWordsWithCarryAndAddsTheLength) {
    struct Case {
        const char* bytes;
        std::size_t field;
        std::uint32_t checksum;
    } cases[] = {
        {"0100 0200", 100, 3 + 4},
        {"ffff 0200", 100, 2 + 4},     // 0xffff + 2 carries into 0x0002
        {"0100 0200 0300", 1, 1 + 6},  // an odd field offset still blanks its 4 bytes
        {"01 02 03", 100, 0x0201 + 0x0003 + 3},
        {"5555 1111 2222 3333", 2, 0x5555 + 0x3333 + 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageChecksum(Hex(c.bytes), c.field), c.checksum) << c.bytes;
}

}  // namespace
}  // namespace pe::test
