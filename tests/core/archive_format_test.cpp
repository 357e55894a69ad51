/*
 * Tests the archive header format: AppendHeader writes entry records and ParseHeader reads them
 * back. As the byte layouts show, a record is a zero-terminated name followed by five 4-byte
 * little-endian fields, and the header ends with a record that has an empty name, 21 bytes in all.
 * The tests cover the optional product-block prefix recognised by an exact mark, the rewriting of
 * slashes and long names, truncation, and the writer's PackedRecord, DataSizeFieldOffsets and
 * HeaderReadBackProblem.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "hex.h"

namespace core {
namespace {

using test::Hex;
using test::ToHex;

// One record for "a.txt" with a fixed timestamp, followed by `block` as its data.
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
    // Name and terminator, method, content size 3, a zero field, timestamp and data size 8; then
    // the end record's 21 zero bytes; then the block.
    EXPECT_EQ(ToHex(image),
              ToHex(Hex("61 2E 74 78 74 00  73 72 70 43  03 00 00 00  00 00 00 00  40 19 CD 42 "
                        " 08 00 00 00"
                        "00 00000000 00000000 00000000 00000000 00000000"
                        "07 61 62 63 26 01 00 00")));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    ASSERT_EQ(h.entries.size(), 1u);
    // 6 bytes of name and terminator plus 20 of fields, then the 21-byte end record: 26 + 21 = 47.
    EXPECT_EQ(h.dataStart, 47u);
    EXPECT_EQ(h.entries[0].name, "a.txt");
    EXPECT_TRUE(h.entries[0].compressed());
    EXPECT_EQ(h.entries[0].timeStamp, 1120737600);
    EXPECT_EQ(h.endRecord.name, "");
    EXPECT_EQ(h.endRecord.dataSize, 0);
}

TEST(ArchiveFormat, StoredOneFileArchive) {
    const auto image = OneFileArchive(kStoredMethod, 0, 3, "61 62 63");
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_FALSE(h.entries[0].compressed());
    EXPECT_EQ(h.entries[0].dataSize, 3);
    // The 47 header bytes plus the 3 stored bytes.
    EXPECT_EQ(image.size(), 47u + 3);
}

TEST(ArchiveFormat, EmptyFolderArchiveIsTheEndRecord) {
    std::vector<std::uint8_t> image;
    AppendHeader(image, {});
    // The end record alone: a lone terminator and five zero fields.
    EXPECT_EQ(image, std::vector<std::uint8_t>(21, 0));
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.dataStart, 21u);
}

// 34 'x' bytes, then the mark, padded with 'y' to 46 bytes; for "Resistance" the mark fills
// offsets 34 to 43. A one-entry header follows.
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
    // With the exact mark, the 46 bytes are skipped and parsing starts at the "b" record.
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
    // A run of 43 'R' bytes holds no mark.
    EXPECT_FALSE(HasProductBlock(std::vector<std::uint8_t>(43, 'R')));
}

TEST(ArchiveFormat, ForeignArchiveWithEmptyFirstNameHasNoFiles) {
    std::vector<std::uint8_t> image(21, 0);
    image[1] = 0x73;  // a non-zero field in the end record changes nothing but the total
    // A byte after the end record is data and does not move dataStart.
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
    // The parser rewrites each '/' as '\'.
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
    // 300 name bytes, the terminator and 20 field bytes make 321, plus the 21-byte end record.
    EXPECT_EQ(h.dataStart, 300u + 21 + 21);
}

TEST(ArchiveFormat, EndRecordFieldsAreReadAsTheyStand) {
    std::vector<std::uint8_t> image;
    AppendHeader(image, {});
    image[1] = 0x73;   // method "s..."
    image[5] = 0x05;   // content size 5
    image[17] = 0x09;  // data size 9
    Header h;
    ASSERT_EQ(ParseHeader(image, h), HeaderStatus::Ok);
    EXPECT_TRUE(h.entries.empty());
    // End-record fields are returned unchecked, even though the record ends the entry list.
    EXPECT_EQ(h.endRecord.method, 0x73u);
    EXPECT_EQ(h.endRecord.contentSize, 5);
    EXPECT_EQ(h.endRecord.dataSize, 9);
}

TEST(ArchiveWriter, RecordsAndTheirDataSizeFields) {
    const std::vector<EntryRecord> records = {
        PackedRecord("a.txt", 7, 1, PackMethod::Compressed),
        PackedRecord("sub\\c.txt", 11, 2, PackMethod::Compressed),
        PackedRecord("sub\\empty", 0, 3, PackMethod::Stored)};
    EXPECT_EQ(records[1].method, kCompressedMethod);
    EXPECT_EQ(records[1].contentSize, 11);
    EXPECT_EQ(records[1].dataSize, 11);  // provisional until the block exists
    EXPECT_EQ(records[2].method, kStoredMethod);
    EXPECT_EQ(records[2].contentSize, 0);
    const std::vector<std::size_t> offsets = DataSizeFieldOffsets(records);
    // The data size is a record's fifth field, 16 bytes past the name's terminator. "a.txt" gives
    // 6 + 16 = 22. The second record starts at 26 and its field sits at 26 + 10 + 16 = 52. The
    // third starts at 56 and its field sits at 56 + 10 + 16.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{22, 52, 56 + 9 + 17}));
    std::vector<std::uint8_t> header;
    AppendHeader(header, records);
    EXPECT_EQ(header.size(), 56u + 9 + 21 + 21);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(header[offsets[i]], static_cast<std::uint8_t>(records[i].dataSize)) << i;
}

TEST(ArchiveFormat, TruncatedHeaderEndsAtTheImage) {
    std::vector<EntryRecord> entries = {{"first", 0, 0, 0, 0, 0}, {"second", 0, 0, 0, 0, 0}};
    std::vector<std::uint8_t> image;
    AppendHeader(image, entries);
    // Every strict prefix, the empty one included, must report Truncated and never more than the
    // two written entries.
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

struct ReadBackCase {
    const char* label;
    std::vector<std::string> names;
    bool productBlock;
    std::optional<std::size_t> refusedEntry;  // nullopt: reads back as written
};

// Lets gtest print a case by its label instead of its bytes.
void PrintTo(const ReadBackCase& c, std::ostream* os) {
    *os << c.label;
}

class HeaderReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(HeaderReadBack, RefusesAHeaderThatReadsBackOtherwise) {
    const auto& c = GetParam();
    std::vector<EntryRecord> records;
    for (const auto& name : c.names)
        records.push_back(PackedRecord(name, 3, 1120737600, PackMethod::Compressed));
    std::vector<std::uint8_t> written;
    if (c.productBlock) {
        // A product-block prefix moves the whole header past the block, so a mark inside a name no
        // longer sits at the mark's offset in the image.
        written.assign(kProductBlockSize, 'x');
        std::copy(kProductMark.begin(), kProductMark.end(), written.begin() + kProductMarkOffset);
    }
    AppendHeader(written, records);
    const auto problem = HeaderReadBackProblem(written, records, c.productBlock);
    ASSERT_EQ(problem.has_value(), c.refusedEntry.has_value());
    if (problem) {
        EXPECT_EQ(problem->entry, *c.refusedEntry);
        // The reason is expected to name the mark.
        EXPECT_NE(problem->reason.find("Resistance"), std::string::npos) << problem->reason;
        // What a reader really makes of it.
        Header read;
        // The parse status is ignored; only the entries it yields are compared.
        ParseHeader(written, read);
        // A refused header must really read back differently: either another entry count or
        // another first name.
        EXPECT_TRUE(read.entries.size() != records.size() ||
                    read.entries[0].name != records[0].name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderReadBack,
    ::testing::Values(
        // a.txt's record is 26 bytes, so the second name starts at 26 and its
        // ninth byte stands at 34.
        ReadBackCase{"MarkInSecondName", {"a.txt", "scripts\\Resistance_init.sqf"}, false, 1},
        ReadBackCase{"MarkInFirstName", {std::string(34, 'n') + "Resistance.txt"}, false, 0},
        ReadBackCase{
            "MarkOneByteLater", {"a.txt", "scripts\\xResistance_init.sqf"}, false, std::nullopt},
        ReadBackCase{
            "OtherLetterCase", {"a.txt", "scripts\\resistance_init.sqf"}, false, std::nullopt},
        ReadBackCase{
            "AfterAProductBlock", {"a.txt", "scripts\\Resistance_init.sqf"}, true, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(HeaderReadBack, NamesThatReadAsOthersAreRefused) {
    // A name longer than the 255 bytes a reader keeps, or one holding "/", which
    // readers turn into "\".
    for (const std::string& name : {std::string(300, 'n'), std::string("a/b.txt")}) {
        // A single stored entry, with no product block, so only the name can cause the refusal.
        std::vector<EntryRecord> records = {PackedRecord(name, 3, 0, PackMethod::Stored)};
        std::vector<std::uint8_t> written;
        AppendHeader(written, records);
        const auto problem = HeaderReadBackProblem(written, records, false);
        ASSERT_TRUE(problem.has_value()) << name;
        EXPECT_EQ(problem->entry, 0u);
    }
}

}  // namespace
}  // namespace core
