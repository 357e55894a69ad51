/*
 * Checks how an entry's data block is read after its record. A compressed entry is read as a token
 * stream for the content size followed by a four-byte checksum, and any other method as a count of
 * stored bytes. One table of cases goes through ReadEntryData on a whole-image ByteReader. It then
 * goes through StreamEntryData, which pulls the same image in pieces of every size and pushes
 * contents in chunks; its status, checksums, contents and position must match the whole read.
 * Separate tests cover a sink that refuses and the two values reported on a checksum mismatch.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/chunked_token_decoder.h"
#include "core/entry_data.h"
#include "core/entry_stream.h"
#include "hex.h"

namespace core {
namespace {

using test::Hex;

struct EntryCase {
    const char* name;
    // The record as braced in the table: name, method, content size, two zeros, then data size. A
    // compressed entry decodes the third field's count of bytes, and a stored one copies the last
    // field's count.
    EntryRecord entry;
    const char* data;  // the image from the block on, hex
    EntryStatus status;
    const char* contents;
    // For the compressed cases, 8 is four stream bytes plus four checksum bytes, so any trailing
    // byte is left unread.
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
    // A damaged block promises neither contents nor position, so only its status is compared.
    if (c.status != EntryStatus::Damaged) {
        EXPECT_EQ(std::string(contents.begin(), contents.end()), c.contents);
        EXPECT_EQ(in.position(), c.position);
    }
}

// Hands out the image at most `piece` bytes at a time.
class PieceSource {
  public:
    PieceSource(std::span<const std::uint8_t> image, std::size_t piece)
        : rest_(image), piece_(piece) {}
    // Never more than piece_ bytes and never more than remain, so the last peek may be shorter.
    std::span<const std::uint8_t> peek() const {
        return rest_.first(rest_.size() < piece_ ? rest_.size() : piece_);
    }
    // n must not exceed what remains, as subspan requires.
    void skip(std::size_t n) { rest_ = rest_.subspan(n); }
    // Lets the test recover the reader's position as image size minus what is left.
    std::uint64_t remaining() const { return rest_.size(); }

  private:
    std::span<const std::uint8_t> rest_;
    std::size_t piece_;
};

TEST_P(EntryBlocks, StreamAsTheyRead) {
    // The same block pulled in pieces of every size and pushed out in chunks of one
    // byte and of the default size: the same result, contents and position.
    const auto& c = GetParam();
    const auto image = Hex(c.data);
    ByteReader whole(image);
    std::vector<std::uint8_t> wholeContents;
    // The whole-image read is the reference that every streamed run must reproduce.
    const auto want = ReadEntryData(whole, c.entry, wholeContents);
    // Every piece size from one byte up to the whole image, so each way of splitting the stream
    // and the checksum across pieces is tried.
    for (std::size_t piece = 1; piece <= image.size(); ++piece) {
        for (std::size_t chunk : {std::size_t{1}, ChunkedTokenDecoder::kDefaultChunk}) {
            SCOPED_TRACE("piece " + std::to_string(piece) + ", chunk " + std::to_string(chunk));
            PieceSource in(image, piece);
            ChunkedTokenDecoder decoder(chunk);
            std::vector<std::uint8_t> contents;
            const auto got = StreamEntryData(in, c.entry, decoder, [&](auto bytes) {
                contents.insert(contents.end(), bytes.begin(), bytes.end());
                return true;
            });
            // This sink always accepts, so a value is expected even for a damaged block.
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->status, want.status);
            EXPECT_EQ(got->decode, want.decode);
            // As in the whole read, a damaged block's checksums, contents and position are left
            // unchecked.
            if (want.status == EntryStatus::Damaged)
                continue;
            EXPECT_EQ(got->storedChecksum, want.storedChecksum);
            EXPECT_EQ(got->actualChecksum, want.actualChecksum);
            EXPECT_EQ(contents, wholeContents);
            EXPECT_EQ(image.size() - in.remaining(), whole.position());
        }
    }
}

TEST(EntryStream, ASinkThatRefusesStopsTheEntry) {
    // Three literals and a valid checksum: the sink is offered the contents and refuses them,
    // which gives no result at all rather than a status.
    const auto image = Hex("07 61 62 63 26 01 00 00");
    SpanSource in(image);
    ChunkedTokenDecoder decoder;
    EXPECT_FALSE(StreamEntryData(in, {"a", kCompressedMethod, 3, 0, 0, 8}, decoder, [](auto) {
                     return false;
                 }).has_value());
}

// For the compressed case, flag byte 07 marks three literals a, b, c. Their byte sum 97+98+99 =
// 294 = 0x126 is stored little-endian as 26 01 00 00. A negative data size, a missing checksum or
// a cut stream gives Damaged.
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
        EntryCase{"size_beyond_what_is_left",
                  {"a", kCompressedMethod, 50, 0, 0, 8},
                  "07 61 62 63 26 01 00 00",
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

// The same three literals with checksum FF FF FF FF: the stored value comes back as read, the
// actual one is the sum 294, and the reader stays ok after the mismatch.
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
