#include <gtest/gtest.h>

#include "entry_data.h"
#include "hex.h"

namespace core {
namespace {

using test::Hex;

struct EntryCase {
    const char* name;
    EntryRecord entry;
    const char* data;  // the image from the block on, hex
    EntryStatus status;
    const char* contents;
    std::size_t position;  // where the reader stands afterwards
};

class EntryBlocks : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryBlocks, AreReadByKind) {
    const auto& c = GetParam();
    const auto image = Hex(c.data);
    ByteReader in(image);
    std::vector<std::uint8_t> contents;
    const auto r = ReadEntryData(in, c.entry, contents);
    EXPECT_EQ(r.status, c.status);
    if (c.status != EntryStatus::Damaged) {
        EXPECT_EQ(std::string(contents.begin(), contents.end()), c.contents);
        EXPECT_EQ(in.position(), c.position);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryBlocks,
    ::testing::Values(
        EntryCase{"compressed",
                  {"a", kCompressedMethod, 3, 0, 0, 8},
                  "07 61 62 63 26 01 00 00 99",
                  EntryStatus::Ok,
                  "abc",
                  8},
        // data size is not consulted for a compressed entry
        EntryCase{"compressed_data_size_ignored",
                  {"a", kCompressedMethod, 3, 0, 0, 999},
                  "07 61 62 63 26 01 00 00",
                  EntryStatus::Ok,
                  "abc",
                  8},
        EntryCase{"wrong_checksum",
                  {"a", kCompressedMethod, 3, 0, 0, 8},
                  "07 61 62 63 00 00 00 00",
                  EntryStatus::ChecksumMismatch,
                  "abc",
                  8},
        EntryCase{
            "empty_compressed", {"a", kCompressedMethod, 0, 0, 0, 0}, "61", EntryStatus::Ok, "", 0},
        EntryCase{"negative_content_size",
                  {"a", kCompressedMethod, -5, 0, 0, 0},
                  "61",
                  EntryStatus::Ok,
                  "",
                  0},
        EntryCase{"stored", {"a", 0, 0, 0, 0, 3}, "61 62 63 64", EntryStatus::Ok, "abc", 3},
        EntryCase{"other_method_is_stored",
                  {"a", 0x1234, 99, 0, 0, 2},
                  "61 62 63",
                  EntryStatus::Ok,
                  "ab",
                  2},
        EntryCase{"stored_short", {"a", 0, 0, 0, 0, 9}, "61 62", EntryStatus::ShortData, "ab", 2},
        EntryCase{"stored_negative", {"a", 0, 0, 0, 0, -1}, "61", EntryStatus::Damaged, "", 0},
        EntryCase{"checksum_missing",
                  {"a", kCompressedMethod, 3, 0, 0, 8},
                  "07 61 62 63 26 01",
                  EntryStatus::Damaged,
                  "",
                  0},
        EntryCase{"stream_missing",
                  {"a", kCompressedMethod, 3, 0, 0, 8},
                  "07 61",
                  EntryStatus::Damaged,
                  "",
                  0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(EntryData, MismatchReportsBothValues) {
    const auto image = Hex("07 61 62 63 FF FF FF FF");
    ByteReader in(image);
    std::vector<std::uint8_t> contents;
    const auto r = ReadEntryData(in, {"a", kCompressedMethod, 3, 0, 0, 8}, contents);
    EXPECT_EQ(r.storedChecksum, 0xFFFFFFFFu);
    EXPECT_EQ(r.actualChecksum, 294u);
    EXPECT_FALSE(!in.ok());
}

}  // namespace
}  // namespace core
