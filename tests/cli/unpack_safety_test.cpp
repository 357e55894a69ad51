// Unpacking onto a folder that already holds things: nothing is ever written
// outside it or through a link, nothing existing is overwritten unless asked, and
// a disk that fills up is reported with the partial file removed.

#include <gtest/gtest.h>

#include <functional>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// link.txt, sub\inner.txt and top.txt, compressed.
void SaveArchive(const fs::path& path) {
    static const Bytes a = support::corpus::FromString("from the archive"),
                       b = support::corpus::Text(3000, 2);
    const std::vector<core::PackItem> items = {
        {"link.txt", a, 1120737600}, {"sub\\inner.txt", b, 1120737600}, {"top.txt", a, 5}};
    WriteFile(path, core::BuildArchive(items, core::PackMethod::Compressed), 0);
}

struct LinkCase {
    const char* label;
    // Plants a link in the target folder `out`, pointing into `outside`.
    std::function<void(const fs::path& out, const fs::path& outside)> plant;
    const char* named;  // the entry the refusal names
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.label;
}

class LinkInTarget : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInTarget, IsNeverWrittenThrough) {
    const auto& c = GetParam();
    TempFolder dir;
    SaveArchive(dir / "a.pbo");
    // victim.txt sits outside the target folder; after each run it must still be the only file
    // there and still read "precious", so any write through a planted link shows up as changed
    // contents or as an extra file.
    WriteFile(dir / "outside" / "victim.txt", support::corpus::FromString("precious"), 0);
    fs::create_directories(dir / "out");
    // The link is planted before either run, and both runs below use the same out folder, so the
    // --force run sees whatever the --keep run left behind.
    c.plant(dir / "out", dir / "outside");
    // --keep leaves an existing link alone as it leaves any existing file; --force
    // would replace a file, but a link is refused, not written through.
    for (const std::string option : {"--keep", "--force"}) {
        const auto run =
            RunTool({"unpack", option, (dir / "a.pbo").string(), (dir / "out").string()});
        // Only --force is checked for exit 2 and a message naming the entry; the --keep run's exit
        // code and output are not checked, only the folder outside.
        if (option == "--force") {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("not followed"), std::string::npos) << run.err;
        }
        // In the dangling case, writing through out/top.txt would create outside/planted.txt, so
        // this list would hold two names instead of one.
        EXPECT_EQ(FilesUnder(dir / "outside"), (std::vector<std::string>{"victim.txt"}));
        EXPECT_EQ(ReadFile(dir / "outside" / "victim.txt"),
                  support::corpus::FromString("precious"));
    }
}

// Each case plants a different link, and each is reached through a different entry of
// SaveArchive's three.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkInTarget,
    ::testing::Values(LinkCase{"file_link",
                               [](const fs::path& out, const fs::path& outside) {
                                   // Writing link.txt through this link would overwrite
                                   // outside/victim.txt itself.
                                   fs::create_symlink(outside / "victim.txt", out / "link.txt");
                               },
                               "link.txt"},
                      LinkCase{"folder_link",
                               [](const fs::path& out, const fs::path& outside) {
                                   // With sub linked to the outside folder, sub\inner.txt would
                                   // land as outside/inner.txt.
                                   fs::create_directory_symlink(outside, out / "sub");
                               },
                               "sub\\inner.txt"},
                      LinkCase{"dangling_link_to_new_file",
                               [](const fs::path& out, const fs::path& outside) {
                                   // The link's target does not exist yet, so following it would
                                   // create a new file outside rather than change one.
                                   fs::create_symlink(outside / "planted.txt", out / "top.txt");
                               },
                               "top.txt"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Without --keep or --force, one existing file stops the whole unpack: link.txt, which comes first
// in the archive and has no file in the way, must not be written either.
TEST(ExistingFiles, AreNamedAndNothingIsWritten) {
    TempFolder dir;
    SaveArchive(dir / "a.pbo");
    // WriteFile here also creates the out folder that holds top.txt.
    WriteFile(dir / "out" / "top.txt", support::corpus::FromString("mine"), 0);
    const auto run = RunTool({"unpack", (dir / "a.pbo").string(), (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("top.txt exists"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    // Only the file planted before the run may be under out afterwards.
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"top.txt"}));
    EXPECT_EQ(ReadFile(dir / "out" / "top.txt"), support::corpus::FromString("mine"));
}

TEST(ExistingFiles, KeepLeavesThemAndWritesTheRest) {
    TempFolder dir;
    SaveArchive(dir / "a.pbo");
    WriteFile(dir / "out" / "top.txt", support::corpus::FromString("mine"), 0);
    const auto run =
        RunTool({"unpack", "--keep", (dir / "a.pbo").string(), (dir / "out").string()});
    // With --keep the clash is not an error: the run exits 0.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "out" / "top.txt"), support::corpus::FromString("mine"));
    // link.txt had no file in the way, so it is written with its archive contents while top.txt
    // keeps "mine".
    EXPECT_EQ(ReadFile(dir / "out" / "link.txt"), support::corpus::FromString("from the archive"));
}

// out/top.txt and elsewhere.txt are one file under two names; writing the new contents into that
// shared file would change elsewhere.txt too.
TEST(ExistingFiles, ForceReplacesThemButNotWhatAHardLinkShares) {
    TempFolder dir;
    SaveArchive(dir / "a.pbo");
    WriteFile(dir / "elsewhere.txt", support::corpus::FromString("shared"), 0);
    fs::create_directories(dir / "out");
    fs::create_hard_link(dir / "elsewhere.txt", dir / "out" / "top.txt");
    const auto run =
        RunTool({"unpack", "--force", (dir / "a.pbo").string(), (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "out" / "top.txt"), support::corpus::FromString("from the archive"));
    // 5 is the third field given to top.txt in SaveArchive, so the replaced file carries the
    // archive's stamp.
    EXPECT_EQ(ModificationStamp(dir / "out" / "top.txt"), 5);
    // The other name of the hard link must still read the old contents, so the replacement must
    // not go into the shared file.
    EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), support::corpus::FromString("shared"));
}

TEST(DiskFull, IsReportedAndThePartialFileRemoved) {
    TempFolder dir;
    SaveArchive(dir / "a.pbo");
    // Every file larger than 1000 bytes fails to write, as on a full disk.
    RunSetup setup;
    // link.txt holds 16 bytes and passes; sub\inner.txt holds 3000 bytes and fails, so one of the
    // three entries gets written.
    setup.fileSizeLimit = 1000;
    const auto run = RunTool({"unpack", (dir / "a.pbo").string(), (dir / "out").string()}, setup);
    EXPECT_EQ(run.exitCode, 2);
    // The entry is named as the archive spells it, with a backslash.
    EXPECT_NE(run.err.find("sub\\inner.txt: cannot write"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    // The count shows the unpack stopped at the failure: top.txt, third in the archive and small
    // enough to fit, is not written.
    EXPECT_NE(run.err.find("1 of 3 entries written"), std::string::npos) << run.err;
    // The half-written sub\inner.txt must be gone, leaving only the file that was written whole.
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"link.txt"}));
}

// One run of a selective unpack: the patterns go after the archive and the out folder, and written
// is the expected file list under out, given with '/' and in byte order, so "Later.SQS" comes
// before "init.sqs".
struct ExtractCase {
    const char* label;
    std::vector<std::string> patterns;
    std::vector<std::string> written;
    // 0 when at least something matched, 2 in the no_match case.
    int exitCode;
};

void PrintTo(const ExtractCase& c, std::ostream* os) {
    *os << c.label;
}

class Extract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, WritesOnlyTheMatchingEntries) {
    const auto& c = GetParam();
    TempFolder dir;
    const Bytes x = support::corpus::FromString("x");
    // Five entries with the same one-byte contents, so only the names tell which ones were
    // written.
    const std::vector<core::PackItem> items = {{"config.cpp", x, 0},
                                               {"scripts\\init.sqs", x, 0},
                                               {"scripts\\Later.SQS", x, 0},
                                               {"scripts\\deep\\more.sqs", x, 0},
                                               {"data\\a.paa", x, 0}};
    WriteFile(dir / "a.pbo", core::BuildArchive(items, core::PackMethod::Compressed), 0);
    std::vector<std::string> args = {"unpack", (dir / "a.pbo").string(), (dir / "out").string()};
    // Patterns are appended after the archive and the folder, in the order the case lists them.
    args.insert(args.end(), c.patterns.begin(), c.patterns.end());
    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // An empty list means the out folder must not be created at all, not just left empty.
    if (c.written.empty())
        EXPECT_FALSE(fs::exists(dir / "out"));
    else
        EXPECT_EQ(FilesUnder(dir / "out"), c.written);
}

// "*" stays inside one folder level (scripts\deep\more.sqs is left out), "**" crosses folders,
// names match whatever their case, '/' stands for '\', and no_match fails the whole run with exit
// 2 even though config.cpp would match.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Extract,
    ::testing::Values(
        ExtractCase{"one_entry", {"config.cpp"}, {"config.cpp"}, 0},
        ExtractCase{
            "one_folder_level", {"scripts\\*.sqs"}, {"scripts/Later.SQS", "scripts/init.sqs"}, 0},
        ExtractCase{"slash_separator", {"scripts/init.sqs"}, {"scripts/init.sqs"}, 0},
        ExtractCase{"any_depth",
                    {"**.sqs"},
                    {"scripts/Later.SQS", "scripts/deep/more.sqs", "scripts/init.sqs"},
                    0},
        ExtractCase{"two_patterns", {"data\\*", "CONFIG.CPP"}, {"config.cpp", "data/a.paa"}, 0},
        ExtractCase{"no_match", {"config.cpp", "missing.txt"}, {}, 2}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(Cat, WritesOneEntryToStdout) {
    TempFolder dir;
    const Bytes text = support::corpus::Text(5000, 7),
                binary = support::corpus::BinaryLike(3000, 8);
    const std::vector<core::PackItem> items = {{"a.txt", text, 0}, {"sub\\b.bin", binary, 0}};
    WriteFile(dir / "a.pbo", core::BuildArchive(items, core::PackMethod::Compressed), 0);
    const std::string archive = (dir / "a.pbo").string();

    // The entry is asked for by its exact archive name, with a backslash.
    const auto byName = RunTool({"cat", archive, "sub\\b.bin"});
    EXPECT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_EQ(byName.out, std::string(binary.begin(), binary.end()));
    // A different case and '/' instead of '\' still find the same entry.
    const auto otherCase = RunTool({"cat", archive, "SUB/B.BIN"});
    EXPECT_EQ(otherCase.out, std::string(binary.begin(), binary.end()));
    const auto missing = RunTool({"cat", archive, "c.txt"});
    // A name that is in no entry is exit 2, with the name in the message and nothing written to
    // stdout.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no entry c.txt"), std::string::npos) << missing.err;
    EXPECT_TRUE(missing.out.empty());
}

TEST(Cat, WritesNothingForADamagedEntry) {
    TempFolder dir;
    const Bytes text = support::corpus::Text(5000, 7);
    const std::vector<core::PackItem> items = {{"a.txt", text, 0}};
    Bytes image = core::BuildArchive(items, core::PackMethod::Compressed);
    image.back() ^= 1;  // the checksum
    WriteFile(dir / "a.pbo", image, 0);
    const auto run = RunTool({"cat", (dir / "a.pbo").string(), "a.txt"});
    // Damaged data is exit 1, unlike a missing entry, which is exit 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("checksum mismatch"), std::string::npos) << run.err;
    // Nothing of the damaged entry reaches stdout, not even the part before the damage.
    EXPECT_TRUE(run.out.empty());
}

// An archive of entries each packed its own way, with a data size field set
// apart from the block where `dataSizeDelta` says so.
struct MixedItem {
    const char* name;
    Bytes contents;
    core::PackMethod method;
    // Added to the real block size to give the recorded size; 0 records it exactly.
    std::int32_t dataSizeDelta = 0;
};

// The header with all the records comes first, then every block in item order, and all of the
// blocks are packed through one shared encoder.
Bytes MixedArchive(const std::vector<MixedItem>& items) {
    std::vector<core::EntryRecord> records;
    Bytes data;
    core::TokenEncoder encoder;
    for (const auto& item : items) {
        const Bytes block = core::PackedDataBlock(encoder, item.contents, item.method);
        records.push_back(core::PackedRecord(item.name, item.contents.size(), 0, item.method));
        // The recorded data size is the block's length plus the delta: a 500-byte block with a
        // delta of 7 is recorded as 507.
        records.back().dataSize = static_cast<std::int32_t>(block.size()) + item.dataSizeDelta;
        data.insert(data.end(), block.begin(), block.end());
    }
    Bytes image;
    // Every record's data size is known by now, so the header can be written ahead of the blocks
    // it describes.
    core::AppendHeader(image, records);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// cat and a selective unpack go straight to an entry where the data sizes place it
// for certain, and walk the blocks where they may not: the bytes are the entry's
// either way.
TEST(Cat, FindsTheEntryWhereverTheDataSizesPlaceIt) {
    using M = core::PackMethod;
    // big is 300000 random bytes and is always stored; text and want differ in length and seed, so
    // t's bytes cannot be mistaken for any other entry's.
    const Bytes big = support::corpus::Random(300000, 1), text = support::corpus::Text(9000, 2);
    const Bytes want = support::corpus::Text(7000, 3);
    struct Case {
        const char* label;
        std::vector<MixedItem> items;
    };
    // Each case puts t after, between or before stored and compressed blocks, some with recorded
    // sizes that are too large or too small, or with an empty compressed block.
    const Case cases[] = {
        {"after stored entries",
         {{"s1", big, M::Stored}, {"s2", big, M::Stored}, {"t", want, M::Compressed}}},
        {"stored after stored", {{"s1", big, M::Stored}, {"t", want, M::Stored}}},
        {"after compressed entries",
         {{"c1", text, M::Compressed}, {"s", big, M::Stored}, {"t", want, M::Compressed}}},
        {"after a compressed entry whose data size is too large",
         {{"c1", text, M::Compressed, 7}, {"t", want, M::Compressed}}},
        {"stored after a compressed entry whose data size is too small",
         {{"c1", text, M::Compressed, -3}, {"t", want, M::Stored}}},
        {"after an empty compressed entry", {{"e", {}, M::Compressed}, {"t", want, M::Stored}}},
        {"compressed after a compressed entry whose data size is too small",
         {{"c1", text, M::Compressed, -3}, {"s", big, M::Stored}, {"t", want, M::Compressed}}},
        {"before a compressed entry whose data size is too large",
         {{"s", big, M::Stored}, {"t", want, M::Stored}, {"c1", text, M::Compressed, 5}}},
        {"between compressed entries",
         {{"c1", text, M::Compressed}, {"t", want, M::Compressed}, {"c2", text, M::Compressed}}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // Each case gets its own folder, so no files are left over from an earlier case.
        WriteFile(dir / "a.pbo", MixedArchive(c.items), 0);
        const auto run = RunTool({"cat", (dir / "a.pbo").string(), "t"});
        EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
        EXPECT_TRUE(run.out == std::string(want.begin(), want.end())) << c.label;
        // The same selective unpack is run with one job and with two, each into a folder named
        // after the job count.
        for (const char* jobs : {"1", "2"}) {
            const auto unpack = RunTool(
                {"unpack", "--jobs", jobs, (dir / "a.pbo").string(), (dir / jobs).string(), "t"});
            EXPECT_EQ(unpack.exitCode, 0) << c.label << ": " << unpack.err;
            // Only t may be written, whichever blocks come before it.
            EXPECT_EQ(FilesUnder(dir / jobs), std::vector<std::string>{"t"}) << c.label;
            EXPECT_TRUE(ReadFile(dir / jobs / "t") == want) << c.label;
        }
    }
}

// The blocks of entries not asked for are not expanded where the data sizes place
// the entry for certain: a damaged token stream before it goes unread.
TEST(Cat, StepsOverBlocksItNeedNotRead) {
    using M = core::PackMethod;
    const Bytes text = support::corpus::Text(9000, 2), want = support::corpus::Text(7000, 3);
    Bytes image = MixedArchive({{"c1", text, M::Compressed},
                                {"s", text, M::Stored},
                                {"t", want, M::Compressed},
                                {"u", text, M::Compressed}});
    // c1 and u hold the same text, so one block size stands for both in the sum below.
    const Bytes c1Block = core::PackedDataBlock(text, M::Compressed);
    // Counting back from the end past u, t, the stored s (text.size() bytes) and c1 gives the
    // offset where c1's block begins, right after the header.
    const std::size_t dataStart = image.size() - 2 * c1Block.size() - text.size() -
                                  core::PackedDataBlock(want, M::Compressed).size();
    // c1's first token: a back-reference at distance 0.
    image[dataStart] = 0;
    // The two bytes after the flag byte are zeroed as well, making the first token's reference all
    // zero.
    image[dataStart + 1] = image[dataStart + 2] = 0;
    TempFolder dir;
    WriteFile(dir / "a.pbo", image, 0);
    // cat still gives t's bytes, so c1's damaged block was never expanded.
    const auto run = RunTool({"cat", (dir / "a.pbo").string(), "t"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == std::string(want.begin(), want.end()));
    // A selective unpack of t likewise steps over c1 and succeeds.
    const auto unpack = RunTool({"unpack", (dir / "a.pbo").string(), (dir / "out").string(), "t"});
    EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(FilesUnder(dir / "out"), std::vector<std::string>{"t"});
    EXPECT_TRUE(ReadFile(dir / "out" / "t") == want);
    // The whole archive is read, and the damage found.
    const auto all = RunTool({"unpack", (dir / "a.pbo").string(), (dir / "all").string()});
    // A full unpack does expand c1: exit 1, damage, and the message names the entry.
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_NE(all.err.find("c1: damaged"), std::string::npos) << all.err;
}

}  // namespace
}  // namespace pbo::test
