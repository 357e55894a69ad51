// _CompressPbo and _PackPbo: the bytes they write, the backup copy and progress.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "core/byte_reader.h"
#include "core/data_block.h"
#include "corpus.h"
#include "hex.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
namespace {

// Reads the little-endian 32-bit value at offset, used here to pick fields out of an archive's
// header.
std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    core::ByteReader in(bytes, offset);
    return in.u32le();
}

class PackerTest : public WorkerTest {};

// The export to call and the hex expected for its record, its data-size field and its data block.
struct OneFileCase {
    const char* exportName;
    const char* record;  // after the name and its zero byte, without the time stamp
    const char* dataSize;
    const char* block;
};

class OneFileArchiveTest : public WorkerTest, public ::testing::WithParamInterface<OneFileCase> {};

// a.txt gives a 26-byte record: its 6-byte name with the zero, 12 record bytes, a 4-byte time
// stamp at 18..21 left unchecked, and the data size at 22..25; then come the 21 zero bytes of the
// end record and the data from 47.
TEST_P(OneFileArchiveTest, ByteExact) {
    WriteTreeFile(temp.text(), "src\\a.txt", {'a', 'b', 'c'});
    ASSERT_TRUE(call(GetParam().exportName, temp.text("src"), temp.text()));
    const Bytes archive = ReadFileBytes(temp.text("src.pbo"));
    const Bytes header = core::test::Hex(std::string("61 2E 74 78 74 00") + GetParam().record);
    ASSERT_GE(archive.size(), 26u + 21u);
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 18), header);
    EXPECT_EQ(Bytes(archive.begin() + 22, archive.begin() + 26),
              core::test::Hex(GetParam().dataSize));
    EXPECT_EQ(Bytes(archive.begin() + 26, archive.begin() + 47), Bytes(21, 0));
    EXPECT_EQ(Bytes(archive.begin() + 47, archive.end()), core::test::Hex(GetParam().block));
}

INSTANTIATE_TEST_SUITE_P(
    BothPackers, OneFileArchiveTest,
    ::testing::Values(OneFileCase{"_CompressPbo", "73 72 70 43 03 00 00 00 00 00 00 00",
                                  "08 00 00 00", "07 61 62 63 26 01 00 00"},
                      OneFileCase{"_PackPbo", "00 00 00 00 00 00 00 00 00 00 00 00", "03 00 00 00",
                                  "61 62 63"}),
    [](const auto& test) { return CaseName(test.param.exportName); });

TEST_F(PackerTest, SizeFieldOffsetsAndDataArea) {
    WriteTreeFile(temp.text(), "src\\a.txt", corpus::Text(3000, 1));
    WriteTreeFile(temp.text(), "src\\sub\\c.txt", corpus::Text(2000, 2));
    ASSERT_TRUE(compress(temp.text("src"), temp.text()));
    const Bytes archive = ReadFileBytes(temp.text("src.pbo"));
    // Listing order decides which comes first; Wine lists these two as named.
    ASSERT_EQ(std::string(archive.begin(), archive.begin() + 5), "a.txt");
    // The first record takes 26 bytes, so the second name starts at 26; its 10-byte name puts its
    // data size at 52, the end record at 56 and the data at 77.
    ASSERT_EQ(std::string(archive.begin() + 26, archive.begin() + 35), "sub\\c.txt");
    EXPECT_EQ(Bytes(archive.begin() + 56, archive.begin() + 77), Bytes(21, 0));
    const std::uint32_t first = U32At(archive, 22);
    const std::uint32_t second = U32At(archive, 52);
    EXPECT_EQ(first, core::EncodeDataBlock(corpus::Text(3000, 1)).size());
    EXPECT_EQ(second, core::EncodeDataBlock(corpus::Text(2000, 2)).size());
    // The two blocks follow the header back to back, with nothing after them.
    EXPECT_EQ(77u + first + second, archive.size());
}

TEST_F(PackerTest, EmptyFolderGivesTheEndRecordOnly) {
    for (const char* name : {"_CompressPbo", "_PackPbo"}) {
        // Clears the first export's archive so the second run starts with no archive to back up.
        support::RemoveTree(temp / "empty.pbo");
        MakeFolders(temp.text("empty"));
        // A source path ending in a backslash still names the archive empty.pbo.
        ASSERT_TRUE(call(name, temp.text("empty\\"), temp.text())) << name;
        EXPECT_EQ(ReadFileBytes(temp.text("empty.pbo")), Bytes(21, 0)) << name;
        EXPECT_EQ(probe.barPosition(), 0);
        // No content means no percentage: the run ends on the stage text.
        EXPECT_EQ(probe.texts().back(), "read entries");
    }
}

TEST_F(PackerTest, EmptyFilesAndEmptyFoldersTakeNoData) {
    WriteTreeFile(temp.text(), "src\\e1", {});
    MakeFolders(temp.text("src\\nothing"));
    ASSERT_TRUE(compress(temp.text("src"), ""));
    const Bytes archive = ReadFileBytes(temp.text("src.pbo"));
    // One entry, the 2-letter name plus its zero and 20 record bytes, then the end record: the
    // empty folder adds no entry and the empty file no data.
    ASSERT_EQ(archive.size(), 2u + 21u + 21u);
    // The method field right after e1 and its zero byte still says compressed, with both sizes 0.
    EXPECT_EQ(U32At(archive, 3), core::kCompressedMethod);
    EXPECT_EQ(U32At(archive, 7), 0u);
    EXPECT_EQ(U32At(archive, 19), 0u);
    EXPECT_EQ(probe.texts().back(), "read entries");
}

TEST_F(PackerTest, BackupReplacesAnOlderOne) {
    WriteTreeFile(temp.text(), "src\\a.txt", {'a'});
    WriteTreeFile(temp.text(), "out\\src.pbo", {'o', 'l', 'd'});
    WriteTreeFile(temp.text(), "out\\src.pbo.bak", {'o', 'l', 'd', 'e', 'r'});
    ASSERT_TRUE(compress(temp.text("src"), temp.text("out")));
    // The archive replaced becomes the backup, pushing out the older one.
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo.bak")), (Bytes{'o', 'l', 'd'}));
    // One byte compresses to 6: the flag byte, the literal and the 4-byte checksum.
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo")).size(), 26u + 21u + 6u);
}

TEST_F(PackerTest, NoArchiveLeavesTheBackupAlone) {
    WriteTreeFile(temp.text(), "src\\a.txt", {'a'});
    MakeFolders(temp.text("out"));
    WriteFileBytes(temp.text("out\\src.pbo.bak"), {'k', 'e', 'e', 'p'});
    ASSERT_TRUE(packPlain(temp.text("src"), temp.text("out\\")));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo.bak")), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(PackerTest, PlainProgressAfterEachNonEmptyFile) {
    WriteTreeFile(temp.text(), "src\\a", Bytes(100, 'a'));
    WriteTreeFile(temp.text(), "src\\b", {});
    WriteTreeFile(temp.text(), "src\\c", Bytes(300, 'c'));
    ASSERT_TRUE(packPlain(temp.text("src"), temp.text()));
    // Content totals 400 bytes: after a, 100 * 1000 / 400 = 250 and 25 %; the empty b sends
    // nothing new; after c, 1000 and 100 %.
    const std::vector<ProgressEvent> expected = {
        {"read entries", 0}, {"25 %", 250}, {"100 %", 1000}};
    EXPECT_EQ(probe.events(), expected);
    // Three 1-letter entries take 22 bytes each, plus the end record and 400 data bytes.
    EXPECT_EQ(ReadFileBytes(temp.text("src.pbo")).size(), 3 * 22u + 21u + 400u);
}

TEST_F(PackerTest, CompressProgressAtThousandsDuringEncoding) {
    // Spaces match the virtual spaces before the data: every token is 18 bytes and
    // every flag group 144, so the encoder passes a multiple of 1000 only at 18000
    // and 36000.
    WriteTreeFile(temp.text(), "src\\spaces", Bytes(36000, ' '));
    ASSERT_TRUE(compress(temp.text("src"), temp.text()));
    // The report after the file shows what the last one showed: nothing is sent.
    const std::vector<ProgressEvent> expected = {
        {"read entries", 0}, {"50 %", 500}, {"100 %", 1000}};
    // 18000 of 36000 bytes is the 50 % at 500.
    EXPECT_EQ(probe.events(), expected);
    EXPECT_EQ(probe.positionsSet(), (std::vector<int>{0, 500, 1000}));
}

TEST_F(PackerTest, DataSizesAddUpToTheArchive) {
    for (int i = 0; i < 6; ++i)
        WriteTreeFile(temp.text(), "src\\d" + std::to_string(i % 3) + "\\f" + std::to_string(i),
                      corpus::Mixed(1000 + 1500 * i, i));
    ASSERT_TRUE(compress(temp.text("src"), temp.text()));
    const Bytes archive = ReadFileBytes(temp.text("src.pbo"));
    core::Header header;
    ASSERT_EQ(core::ParseHeader(archive, header), core::HeaderStatus::Ok);
    ASSERT_EQ(header.entries.size(), 6u);
    // Summing from the data start checks that the blocks are contiguous and end the archive.
    std::size_t sum = header.dataStart;
    for (const auto& e : header.entries) {
        const std::string path = temp.text("src\\" + e.name);
        EXPECT_EQ(static_cast<std::size_t>(e.dataSize),
                  core::EncodeDataBlock(ReadFileBytes(path)).size())
            << e.name;
        sum += e.dataSize;
    }
    EXPECT_EQ(sum, archive.size());
}

TEST_F(PackerTest, MoreThan9999FilesAreAllPacked) {
    for (int i = 0; i < 10'020; ++i)
        WriteTreeFile(temp.text(), "src\\" + std::to_string(i), {});
    WriteTreeFile(temp.text(), "src\\zz", {'z'});
    ASSERT_TRUE(packPlain(temp.text("src"), temp.text()));
    core::Header header;
    ASSERT_EQ(core::ParseHeader(ReadFileBytes(temp.text("src.pbo")), header),
              core::HeaderStatus::Ok);
    EXPECT_EQ(header.entries.size(), 10'021u);
}

}  // namespace
}  // namespace kvr::test
