// pbo add and pbo rm: the archive edited equals the archive pack makes of the
// edited tree wherever the entry order allows; the entries kept are copied as they
// stand, records and blocks; a damaged archive, a pattern that matches nothing or
// a failed write leave the archive and its backup as they were.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "core/entry_data.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

// Two distinct time values: the starting tree and any untouched entry carry kOld, and every file
// an edit writes carries kNew, so a record's timeStamp shows whether the entry was rewritten or
// kept.
constexpr std::int32_t kOld = 1100000000;
constexpr std::int32_t kNew = 1200000000;

// ASSERT_EQ in a void helper returns only from the helper, so a failed run records a fatal failure
// with the tool's stderr and the caller must check HasFatalFailure itself if it needs to stop.
void RunOk(const std::vector<std::string>& args) {
    const auto run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

// The tree every case starts from, packed as "before".
void WriteStartTree(const fs::path& src) {
    // Text, random and empty contents at the top and two folders deep, so the first pack and every
    // edit cover stored and compressed blocks, nested names and a zero-byte entry.
    WriteFile(src / "config.cpp", support::corpus::Text(9000, 1), kOld);
    WriteFile(src / "a.txt", FromString("top"), kOld);
    WriteFile(src / "scripts" / "init.sqs", support::corpus::Text(4000, 2), kOld);
    WriteFile(src / "scripts" / "z.sqf", support::corpus::Text(700, 3), kOld);
    WriteFile(src / "data" / "noise.bin", support::corpus::Random(3000, 4), kOld);
    WriteFile(src / "data" / "empty.txt", {}, kOld);
}

// One parameter of EditMatchesFullPack: the same packOptions are passed to both packs, so any
// difference between a.pbo and full.pbo comes from the edit alone.
struct EditCase {
    const char* label;
    std::vector<std::string> packOptions;  // for both the first pack and the full one
    // Changes the tree and edits archive a.pbo to match; `src` is the tree, `dir`
    // the folder that holds it and a.pbo.
    std::function<void(const fs::path& dir, const fs::path& src)> edit;
};

// gtest prints a failing parameter with this, so the label is shown instead of the struct's raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.label;
}

class EditMatchesFullPack : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditMatchesFullPack, ByteForByte) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path src = dir / "src";
    WriteStartTree(src);
    const std::string archive = (dir / "a.pbo").string();
    // Options go between "--quiet" and the operands, and --no-backup keeps a.pbo.bak from
    // appearing beside the archives.
    auto pack = [&](const std::string& into) {
        std::vector<std::string> args = {"pack", "--quiet"};
        args.insert(args.end(), c.packOptions.begin(), c.packOptions.end());
        args.insert(args.end(), {src.string(), into, "--no-backup"});
        RunOk(args);
    };
    pack(archive);
    c.edit(dir.path(), src);
    // A RunOk failure inside the edit lambda only returns from the lambda, so this stops the test
    // before it compares a half-edited archive.
    if (::testing::Test::HasFatalFailure())
        return;
    // full.pbo goes into dir, beside src and not inside it, so it never becomes part of the packed
    // tree.
    pack((dir / "full.pbo").string());
    EXPECT_EQ(ReadFile(dir / "a.pbo"), ReadFile(dir / "full.pbo"));
    // Equal bytes alone would also pass if both archives were wrong in the same way, so verify
    // checks the edited archive as well.
    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
}

// The paths are relative to src and become entry names through --base; extra options go in before
// the archive. Example: Add(dir, src, {"scripts/init.sqs"}) gives add --quiet --base <src>
// <dir>/a.pbo <src>/scripts/init.sqs.
std::vector<std::string> Add(const fs::path& dir, const fs::path& src,
                             const std::vector<std::string>& paths,
                             const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"add", "--quiet", "--base", src.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((dir / "a.pbo").string());
    for (const auto& p : paths)
        args.push_back((src / p).string());
    return args;
}

// The last lambda names each instance after its label, so a failing case reads
// Edits/EditMatchesFullPack.ByteForByte/replace_one_file.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditMatchesFullPack,
    ::testing::Values(
        EditCase{"replace_one_file",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     // Same name, new contents and size, new time: the entry must be replaced in
                     // its place, not added a second time.
                     WriteFile(src / "scripts" / "init.sqs", support::corpus::Text(5000, 9), kNew);
                     RunOk(Add(dir, src, {"scripts/init.sqs"}));
                 }},
        // "a\b.txt" goes before "a.txt" and "scripts\b.sqf" between two entries.
        EditCase{"add_files_where_pack_puts_them",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     WriteFile(src / "a" / "b.txt", FromString("in a folder"), kNew);
                     WriteFile(src / "scripts" / "b.sqf", support::corpus::Text(900, 8), kNew);
                     WriteFile(src / "zz.txt", {}, kNew);
                     // The operands are listed in the reverse of the order pack gives these names,
                     // so the places they end up in come from add and not from the command line.
                     RunOk(Add(dir, src, {"zz.txt", "scripts/b.sqf", "a/b.txt"}));
                 }},
        EditCase{"add_a_folder_replacing_and_adding",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     WriteFile(src / "scripts" / "z.sqf", support::corpus::Text(800, 7), kNew);
                     WriteFile(src / "scripts" / "sub" / "m.sqf", FromString("m"), kNew);
                     // Only the folder is named: z.sqf is replaced and sub/m.sqf is new, both
                     // found by walking scripts.
                     RunOk(Add(dir, src, {"scripts"}));
                 }},
        EditCase{"add_the_whole_tree",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     WriteFile(src / "config.cpp", support::corpus::Text(9100, 6), kNew);
                     // "." is the base itself: every file is offered again, and only config.cpp
                     // has changed contents and time.
                     RunOk(Add(dir, src, {"."}));
                 }},
        EditCase{"remove_a_folder_and_a_file",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     fs::remove_all(src / "data");
                     fs::remove(src / "a.txt");
                     // full.pbo holds nothing from data, so "DATA" must match the folder data
                     // although its case differs, and "*.txt" must take a.txt.
                     RunOk({"rm", (dir / "a.pbo").string(), "DATA", "*.txt"});
                 }},
        EditCase{"remove_then_add",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     fs::remove(src / "scripts" / "z.sqf");
                     // The entry name uses a backslash; rm and then add each work on the archive
                     // the previous command wrote.
                     RunOk({"rm", (dir / "a.pbo").string(), "scripts\\z.sqf"});
                     WriteFile(src / "b.txt", FromString("bee"), kNew);
                     RunOk(Add(dir, src, {"b.txt"}));
                 }},
        EditCase{"auto_stores_as_pack_does",
                 {"--auto"},
                 [](const fs::path& dir, const fs::path& src) {
                     WriteFile(src / "data" / "more.bin", support::corpus::Random(2000, 5), kNew);
                     WriteFile(src / "config.cpp", support::corpus::Text(9000, 3), kNew);
                     // Both packs and the add run with --auto, so each file's method is chosen the
                     // same way in both archives.
                     RunOk(Add(dir, src, {"data/more.bin", "config.cpp"}, {"--auto"}));
                 }},
        EditCase{"plain",
                 {"--plain"},
                 [](const fs::path& dir, const fs::path& src) {
                     WriteFile(src / "new.txt", FromString("plain"), kNew);
                     // With --plain on both sides, every block in both archives is stored as it
                     // stands.
                     RunOk(Add(dir, src, {"new.txt"}, {"--plain"}));
                 }},
        // The product block is kept; pack reads it from the tree's sidecar.
        EditCase{
            "product_block_kept",
            {},
            [](const fs::path& dir, const fs::path& src) {
                // 46 bytes of 'p' with the ten-byte mark copied in from byte 34, so bytes 34 to 43
                // hold "Resistance".
                Bytes block(46, 'p');
                const std::string mark = "Resistance";
                std::copy(mark.begin(), mark.end(), block.begin() + 34);
                WriteFile(src / ".pbo-product-block", block, kOld);
                // The harness pack ran before the sidecar existed, so a.pbo is packed again to
                // carry the product block before the add.
                RunOk({"pack", "--quiet", "--no-backup", src.string(), (dir / "a.pbo").string()});
                WriteFile(src / "scripts" / "init.sqs", FromString("x"), kNew);
                // The later full pack reads the same sidecar, so equality holds only if add kept
                // the block as it was.
                RunOk(Add(dir, src, {"scripts/init.sqs"}));
            }},
        // A root file .pbo-entry-NAME is entry NAME, as pack takes it.
        EditCase{"root_entry_of_an_own_file_name",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     // The tree file is .pbo-entry-.pboignore, so its "*.txt" text is an entry's
                     // contents to both commands; full.pbo still holds a.txt only if pack does not
                     // read it as rules.
                     WriteFile(src / ".pbo-entry-.pboignore", FromString("*.txt"), kNew);
                     RunOk(Add(dir, src, {".pbo-entry-.pboignore"}));
                 }},
        EditCase{"entry_named_with_as",
                 {},
                 [](const fs::path& dir, const fs::path& src) {
                     // The source lies outside the tree and gets its entry name from --as, so the
                     // same bytes are also written into the tree under that name for the full pack
                     // to find.
                     WriteFile(dir / "elsewhere.sqf", FromString("hint 2;"), kNew);
                     WriteFile(src / "scripts" / "b.sqf", FromString("hint 2;"), kNew);
                     RunOk({"add", "--as", "scripts/b.sqf", (dir / "a.pbo").string(),
                            (dir / "elsewhere.sqf").string()});
                 }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The archive's records and data blocks, in order.
struct Entry {
    // One entry as it lies in the archive: its header record and exactly its block's bytes.
    core::EntryRecord record;
    Bytes block;
};

// Walks the blocks in record order starting at dataStart, each ClaimedBlockSize bytes long.
// Example: blocks of 11, 900 and 3 bytes start at dataStart, dataStart+11 and dataStart+911.
std::vector<Entry> EntriesOf(const Bytes& image) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    std::vector<Entry> entries;
    std::size_t at = header.dataStart;
    for (const auto& record : header.entries) {
        const auto size = static_cast<std::size_t>(*core::ClaimedBlockSize(record));
        entries.push_back({record, Bytes(image.begin() + at, image.begin() + at + size)});
        at += size;
    }
    return entries;
}

// Every record field and the block are compared; the entry's name is added to each failure so it
// points at the entry that differs.
void ExpectSameEntry(const Entry& a, const Entry& b) {
    EXPECT_EQ(a.record.name, b.record.name);
    EXPECT_EQ(a.record.method, b.record.method) << a.record.name;
    EXPECT_EQ(a.record.contentSize, b.record.contentSize) << a.record.name;
    EXPECT_EQ(a.record.reserved, b.record.reserved) << a.record.name;
    EXPECT_EQ(a.record.timeStamp, b.record.timeStamp) << a.record.name;
    EXPECT_EQ(a.record.dataSize, b.record.dataSize) << a.record.name;
    EXPECT_EQ(a.block, b.block) << a.record.name;
}

// An archive not in pack's order, its stored entries of another method value and
// a reserved field set, as another tool might write: the kept entries come through
// unchanged and in their order, a replaced one keeps its place, a new one goes last.
TEST(Edit, KeptEntriesAreCopiedAsTheyStand) {
    TempFolder dir;
    std::vector<core::EntryRecord> records(3);
    const Bytes zContents = FromString("zed, stored");
    const Bytes bContents = support::corpus::Text(3000, 4);
    const Bytes bBlock = core::PackedDataBlock(bContents, core::PackMethod::Compressed);
    // z.txt is first, so the archive is not in pack's name order; its unusual method value and
    // reserved 7 must come through the edit unchanged.
    records[0] = {"z.txt", 0x11223344, 0, 7, kOld, static_cast<std::int32_t>(zContents.size())};
    records[1] = {"b.txt",
                  core::kCompressedMethod,
                  static_cast<std::int32_t>(bContents.size()),
                  0,
                  kOld,
                  static_cast<std::int32_t>(bBlock.size())};
    // m.txt is a stored three-byte block, filled with "mmm" below, and the add replaces it.
    records[2] = {"m.txt", core::kStoredMethod, 0, 0, kOld, 3};
    // The header is followed by the blocks in record order, with nothing after the last one.
    Bytes image;
    core::AppendHeader(image, records);
    image.insert(image.end(), zContents.begin(), zContents.end());
    image.insert(image.end(), bBlock.begin(), bBlock.end());
    for (const char c : std::string("mmm"))
        image.push_back(static_cast<std::uint8_t>(c));
    WriteFile(dir / "a.pbo", image, kOld);
    WriteFile(dir / "src" / "m.txt", FromString("new m"), kNew);
    WriteFile(dir / "src" / "a.txt", FromString("new a"), kNew);

    // m.txt is replaced and a.txt is new; --plain makes the new blocks equal to the file contents.
    RunOk({"add", "--plain", "--base", (dir / "src").string(), (dir / "a.pbo").string(),
           (dir / "src" / "a.txt").string(), (dir / "src" / "m.txt").string()});
    // Parsed from the in-memory image, which is the exact bytes written to a.pbo before the add.
    const auto before = EntriesOf(image);
    const auto after = EntriesOf(ReadFile(dir / "a.pbo"));
    // Four entries: z and b kept, m replaced in third place, and a appended although pack would
    // put it first.
    ASSERT_EQ(after.size(), 4u);
    ExpectSameEntry(after[0], before[0]);
    ExpectSameEntry(after[1], before[1]);
    EXPECT_EQ(after[2].record.name, "m.txt");
    EXPECT_EQ(after[2].block, FromString("new m"));
    EXPECT_EQ(after[2].record.timeStamp, kNew);
    EXPECT_EQ(after[3].record.name, "a.txt");

    // Taking both edited entries out must leave z and b exactly as they were written.
    RunOk({"rm", (dir / "a.pbo").string(), "a.txt", "m.txt"});
    const auto removed = EntriesOf(ReadFile(dir / "a.pbo"));
    ASSERT_EQ(removed.size(), 2u);
    ExpectSameEntry(removed[0], before[0]);
    ExpectSameEntry(removed[1], before[1]);
}

// What an edit that is refused or fails must leave: the archive and its backup
// as they were, and no temporary file.
void ExpectUntouched(const TempFolder& dir, const Bytes& archive) {
    // The exact file list shows that no temporary file or extra backup is left in out.
    EXPECT_EQ(ReadFile(dir / "out" / "a.pbo"), archive);
    EXPECT_EQ(ReadFile(dir / "out" / "a.pbo.bak"), FromString("older backup"));
    EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"a.pbo", "a.pbo.bak"}));
}

// The cases below expect exit code 1 where the archive was damaged and 2 for the other refusals;
// message must occur somewhere in stderr.
struct RefusedCase {
    const char* label;
    std::function<void(Bytes& archive)> damage;  // to the packed archive; nothing: leave it
    std::function<std::vector<std::string>(const fs::path& dir)> args;
    int exitCode;
    const char* message;
    RunSetup setup = {};
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class EditRefused : public ::testing::TestWithParam<RefusedCase> {};

// Packs the start tree into out, optionally damages the result and writes it back, runs the edit,
// and checks its code, message and that nothing in out has changed.
TEST_P(EditRefused, LeavesArchiveAndBackupAsTheyWere) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteStartTree(dir / "src");
    // The backup exists before the pack, and --no-backup keeps it, so "older backup" shows whether
    // the failed edit touched it.
    WriteFile(dir / "out" / "a.pbo.bak", FromString("older backup"), kOld);
    RunOk({"pack", "--quiet", "--no-backup", (dir / "src").string(),
           (dir / "out" / "a.pbo").string()});
    // After any damage this holds the exact bytes the archive must still have when the edit is
    // over.
    Bytes archive = ReadFile(dir / "out" / "a.pbo");
    if (c.damage) {
        c.damage(archive);
        WriteFile(dir / "out" / "a.pbo", archive, kOld);
    }
    const auto run = RunTool(c.args(dir.path()), c.setup);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    ExpectUntouched(dir, archive);
}

// A 200000-byte new file, so the edit has far more to write than the small start archive holds.
std::vector<std::string> AddNewFile(const fs::path& dir) {
    WriteFile(dir / "src" / "new.txt", support::corpus::Text(200000, 6), kNew);
    return {"add", "--base", (dir / "src").string(), (dir / "out" / "a.pbo").string(),
            (dir / "src" / "new.txt").string()};
}

std::vector<std::string> RemoveAText(const fs::path& dir) {
    return {"rm", (dir / "out" / "a.pbo").string(), "a.txt"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditRefused,
    ::testing::Values(
        RefusedCase{"pattern_matching_nothing",
                    {},
                    [](const fs::path& dir) {
                        // a.txt matches but "*.paa" does not, so the whole rm is refused and a.txt
                        // stays.
                        return std::vector<std::string>{"rm", (dir / "out" / "a.pbo").string(),
                                                        "a.txt", "*.paa"};
                    },
                    2,
                    "no entry matches *.paa"},
        RefusedCase{"checksum_mismatch",
                    [](Bytes& a) { a[a.size() - 1] ^= 1; },  // the last block's checksum
                    AddNewFile, 1, "checksum"},
        RefusedCase{"cut_inside_the_data", [](Bytes& a) { a.resize(a.size() - 100); }, RemoveAText,
                    1, "not edited"},
        RefusedCase{"bytes_after_the_data", [](Bytes& a) { a.insert(a.end(), 40, 0); }, RemoveAText,
                    1, "40 bytes after the last entry"},
        // a.txt's data size one byte too long: the blocks after it are misplaced.
        RefusedCase{"data_size_that_misplaces_the_blocks", [](Bytes& a) { ++a[6 + 16]; },
                    RemoveAText, 1, "data size"},
        RefusedCase{"name_that_puts_the_mark_at_offset_34",
                    {},
                    [](const fs::path& dir) {
                        // The name places the same mark at the same offset as the
                        // product_block_kept case, and add refuses with 2 instead of writing it.
                        WriteFile(dir / "src" / "a.sqf", FromString("x"), kNew);
                        // After a.txt's 26-byte record the name's ninth byte is at 34.
                        return std::vector<std::string>{
                            "add", "--as", "bscript\\Resistance_init.sqf",
                            (dir / "out" / "a.pbo").string(), (dir / "src" / "a.sqf").string()};
                    },
                    2,
                    "a.sqf: cannot be packed as it stands"},
        RefusedCase{"file_outside_the_base",
                    {},
                    [](const fs::path& dir) {
                        // elsewhere.txt sits in dir, beside src, so it has no name relative to the
                        // base.
                        WriteFile(dir / "elsewhere.txt", FromString("x"), kNew);
                        return std::vector<std::string>{"add", "--base", (dir / "src").string(),
                                                        (dir / "out" / "a.pbo").string(),
                                                        (dir / "elsewhere.txt").string()};
                    },
                    2,
                    "lies outside"},
        RefusedCase{"disk_full_while_writing",
                    {},
                    AddNewFile,
                    2,
                    "cannot write",
                    RunSetup{{}, 2000, {}, {}, {}, {}, {}}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Entries of one name alone are repaired by an edit (edit_repair_test.cpp); beside
// other damage they are named with it, and nothing is edited.
TEST(Edit, TwoEntriesOfOneNameBesideOtherDamageAreRefused) {
    // Two entries with the same name, and the last block's checksum broken below, so there are two
    // faults together.
    TempFolder dir;
    Bytes image =
        core::BuildArchive(std::vector<core::PackItem>{{"a.txt", FromString("one"), kOld},
                                                       {"a.txt", FromString("two"), kOld}},
                           core::PackMethod::Compressed);
    image[image.size() - 1] ^= 1;  // the last block's checksum
    WriteFile(dir / "a.pbo", image, kOld);
    // Exit code 1, with the duplicate name in the message next to the checksum fault, and the
    // archive bytes and folder listing unchanged: no backup and no temporary file.
    const auto run = RunTool({"rm", (dir / "a.pbo").string(), "a.txt"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("same name"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "a.pbo"), image);
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"a.pbo"}));
}

TEST(Edit, BackupRule) {
    // Pack here runs without --no-backup and with no earlier archive in place; the final listing
    // shows that it wrote no a.pbo.bak.
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", FromString("a"), kOld);
    WriteFile(dir / "src" / "b.txt", FromString("b"), kOld);
    RunOk({"pack", (dir / "src").string(), (dir / "a.pbo").string()});
    const Bytes first = ReadFile(dir / "a.pbo");
    // Each edit first saves the archive as it was into a.pbo.bak, replacing any earlier backup.
    RunOk({"rm", (dir / "a.pbo").string(), "b.txt"});
    const Bytes second = ReadFile(dir / "a.pbo");
    EXPECT_EQ(ReadFile(dir / "a.pbo.bak"), first);
    RunOk({"add", "--base", (dir / "src").string(), (dir / "a.pbo").string(),
           (dir / "src" / "b.txt").string()});
    EXPECT_EQ(ReadFile(dir / "a.pbo.bak"), second);
    // Putting b.txt back gives the first archive's exact bytes, because the contents and times are
    // the same as at the first pack.
    EXPECT_EQ(ReadFile(dir / "a.pbo"), first);
    // With --no-backup the archive is edited but a.pbo.bak keeps the previous backup.
    RunOk({"rm", "--no-backup", (dir / "a.pbo").string(), "a.txt"});
    EXPECT_EQ(ReadFile(dir / "a.pbo.bak"), second);
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"a.pbo", "a.pbo.bak", "src/a.txt", "src/b.txt"}));
}

// An 8 MiB kept file (8 << 20 = 8388608 bytes) and two 32 MiB new files; --jobs 1 keeps the work
// on one thread so the write lasts long enough to be interrupted.
TEST(Edit, InterruptedEditLeavesArchiveAndBackupAsTheyWere) {
    TempFolder dir;
    WriteFile(dir / "src" / "kept.bin", support::corpus::Random(8 << 20, 1), kOld);
    WriteFile(dir / "out" / "a.pbo.bak", FromString("older backup"), kOld);
    RunOk({"pack", "--plain", "--quiet", "--no-backup", (dir / "src").string(),
           (dir / "out" / "a.pbo").string()});
    const Bytes archive = ReadFile(dir / "out" / "a.pbo");
    // Content the encoder takes about a second for, so that the signal comes while
    // the edit is being written.
    for (const char* name : {"b.bin", "c.bin"})
        WriteFile(dir / "src" / name, support::corpus::BinaryLike(32 << 20, name[0]), kNew);

    RunSetup setup;
    bool sawTemporary = false;
    // Polls out about every millisecond, for up to 20 seconds, until a .tmp file appears, then
    // waits 100 ms more so the write is under way and sends SIGINT.
    setup.whileRunning = [&](pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sawTemporary && std::chrono::steady_clock::now() < deadline) {
            for (const auto& item : fs::directory_iterator(dir / "out"))
                sawTemporary = sawTemporary || item.path().extension() == ".tmp";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGINT);
    };
    const auto run = RunTool({"add", "--quiet", "--jobs", "1", "--base", (dir / "src").string(),
                              (dir / "out" / "a.pbo").string(), (dir / "src" / "b.bin").string(),
                              (dir / "src" / "c.bin").string()},
                             setup);
    // The signal is sent even after the deadline, so this stops the test if no temporary file was
    // ever seen.
    ASSERT_TRUE(sawTemporary);
    // 130 is the usual code for an end by signal: 128 plus SIGINT's 2.
    EXPECT_EQ(run.exitCode, 130) << run.err;
    ExpectUntouched(dir, archive);
}

}  // namespace
}  // namespace pbo::test
