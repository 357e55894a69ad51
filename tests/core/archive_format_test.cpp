#include <gtest/gtest.h>

#include <string>

#include "archive_format.h"
#include "hex.h"

namespace pbo {
namespace {

using test::Hex;
using test::ToHex;

std::vector<std::uint8_t> OneFileArchive(std::uint32_t method, std::int32_t contentSize,
                                         std::int32_t dataSize, const char* block) {
    EntryRecord e{"a.txt", method, contentSize, 0, 1120737600, dataSize};
    std::vector<std::uint8_t> image;
    AppendHeader(image, std::span(&e, 1));
    const auto data = Hex(block);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

TEST(ArchiveFormat, CompressedOneFileArchiveLayout) {
    const auto image = OneFileArchive(kCompressedMethod, 3, 8, "07 61 62 63 26 01 00 00");
    EXPECT_EQ(ToHex(image),
              ToHex(Hex("61 2E 74 78 74 00  73 72 70 43  03 00 00 00  00 00 00 00  40 19 CD 42 "
                        " 08 00 00 00"
                        "00 00000000 00000000 00000000 00000000 00000000"
                        "07 61 62 63 26 01 00 00")));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    ASSERT_EQ(h.entries.size(), 1u);
    EXPECT_EQ(h.dataStart, 47u);
    EXPECT_EQ(h.entries[0].name, "a.txt");
    EXPECT_TRUE(h.entries[0].compressed());
    EXPECT_EQ(h.entries[0].timeStamp, 1120737600);
    EXPECT_EQ(h.progressTotal, 3);
}

TEST(ArchiveFormat, StoredOneFileArchive) {
    const auto image = OneFileArchive(kStoredMethod, 0, 3, "61 62 63");
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_FALSE(h.entries[0].compressed());
    EXPECT_EQ(h.progressTotal, 3);  // data size where the content size is 0
    EXPECT_EQ(image.size(), 47u + 3);
}

TEST(ArchiveFormat, EmptyFolderArchiveIsTheEndRecord) {
    std::vector<std::uint8_t> image;
    AppendHeader(image, {});
    EXPECT_EQ(image, std::vector<std::uint8_t>(21, 0));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.dataStart, 21u);
}

std::vector<std::uint8_t> WithPrefix(std::string_view mark) {
    std::string prefix = std::string(34, 'x') + std::string(mark);
    prefix.resize(46, 'y');
    std::vector<std::uint8_t> image(prefix.begin(), prefix.end());
    EntryRecord e{"b", 0, 0, 0, 0, 0};
    AppendHeader(image, std::span(&e, 1));
    return image;
}

TEST(ArchiveFormat, ProductBlockIsRecognisedByItsExactMark) {
    Header h;
    auto image = WithPrefix("Resistance");
    EXPECT_TRUE(HasProductBlock(image));
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    ASSERT_EQ(h.entries.size(), 1u);
    EXPECT_EQ(h.entries[0].name, "b");

    for (const char* near : {"resistance", "Resistanc_", "RESISTANCE"}) {
        image = WithPrefix(near);
        EXPECT_FALSE(HasProductBlock(image)) << near;
        // Parsed from offset 0, the 46 bytes become the start of a name.
        ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
        EXPECT_EQ(h.entries.at(0).name.substr(0, 4), "xxxx");
    }
    EXPECT_FALSE(HasProductBlock(std::vector<std::uint8_t>(43, 'R')));
}

TEST(ArchiveFormat, ForeignArchiveWithEmptyFirstNameHasNoFiles) {
    std::vector<std::uint8_t> image(21, 0);
    image[1] = 0x73;  // a non-zero field in the end record changes nothing but the total
    image.push_back(0x55);
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.dataStart, 21u);
}

TEST(ArchiveFormat, SlashesBecomeBackslashes) {
    EntryRecord e{"a/b/c.txt", 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> image;
    AppendHeader(image, std::span(&e, 1));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_EQ(h.entries.at(0).name, "a\\b\\c.txt");
}

TEST(ArchiveFormat, LongNamesKeepTheirFirst255Bytes) {
    EntryRecord e{std::string(300, 'n'), 0, 0, 0, 0, 7};
    std::vector<std::uint8_t> image;
    AppendHeader(image, std::span(&e, 1));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    ASSERT_EQ(h.entries.size(), 1u);
    EXPECT_EQ(h.entries[0].name, std::string(255, 'n'));
    EXPECT_EQ(h.entries[0].dataSize, 7);  // read after all 300 bytes and the zero
    EXPECT_EQ(h.dataStart, 300u + 21 + 21);
}

TEST(ArchiveFormat, ProgressTotalWrapsAsSigned32Bits) {
    std::vector<EntryRecord> entries = {{"a", kCompressedMethod, 0x7FFFFFFF, 0, 0, 1},
                                        {"b", kCompressedMethod, 2, 0, 0, 0},
                                        {"c", 0, 0, 0, 0, 5}};
    std::vector<std::uint8_t> image;
    AppendHeader(image, entries);
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_EQ(h.progressTotal, static_cast<std::int32_t>(0x7FFFFFFFu + 2u + 5u));
}

TEST(ArchiveFormat, TruncatedHeaderEndsAtTheImage) {
    std::vector<EntryRecord> entries = {{"first", 0, 0, 0, 0, 0}, {"second", 0, 0, 0, 0, 0}};
    std::vector<std::uint8_t> image;
    AppendHeader(image, entries);
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        Header h;
        const std::vector<std::uint8_t> part(image.begin(), image.begin() + cut);
        ASSERT_EQ(ParseHeader(part, h), HeaderStatus::Truncated) << cut;
        EXPECT_LE(h.entries.size(), 2u);
    }
}

TEST(ArchiveFormat, NoFixedEntryLimit) {
    std::vector<EntryRecord> entries(12000, EntryRecord{"f", 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> image;
    AppendHeader(image, entries);
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_EQ(h.entries.size(), 12000u);
}

}  // namespace
}  // namespace pbo
