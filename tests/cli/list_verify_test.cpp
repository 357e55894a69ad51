// What list, info and verify say about real and odd archives: sizes of stored
// entries, names with control bytes, corrupt data sizes, files that are not
// archives, and output that cannot be written.

#include <gtest/gtest.h>

#include <map>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "core/little_endian.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Stored a.txt (3 bytes), compressed sub\b.txt (2000 bytes), the time 2005-07-07.
Bytes Sample(core::PackMethod method) {
    // Static and shared by every call. a.txt is 3 bytes and sub\b.txt 2000, which gives the 2003
    // seen in the totals below.
    static const Bytes a = support::corpus::FromString("abc"), b = support::corpus::Text(2000, 3);
    return BuildArchive(
        std::vector<core::PackItem>{{"a.txt", a, 1120737600}, {"sub\\b.txt", b, 1120737600}},
        method);
}

// Stored, so SIZE and PACKED match. NAME is padded to the longest name, "sub\b.txt" of 9
// characters, plus two spaces. The totals row sums 3 + 2000 = 2003.
TEST(List, ShowsAHeaderAlignedColumnsAndTotals) {
    TempFolder dir;
    WriteFile(dir / "a.pbo", Sample(core::PackMethod::Stored), 0);
    const auto run = RunTool({"list", (dir / "a.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "NAME       METHOD              SIZE        PACKED  TIME (UTC)\n"
              "a.txt      stored                 3             3  2005-07-07 12:00:00\n"
              "sub\\b.txt  stored              2000          2000  2005-07-07 12:00:00\n"
              "2 entries                      2003          2003\n");
}

// The name is three two-byte characters plus ".txt": 10 bytes but 7 characters. The header is
// "NAME" padded to 7 + 2 = 9 columns, which proves padding by characters. One entry is counted in
// the singular.
TEST(List, PadsNamesByCharactersAndCountsOneEntry) {
    TempFolder dir;
    const Bytes x = support::corpus::FromString("x");
    WriteFile(dir / "a.pbo",
              BuildArchive(std::vector<core::PackItem>{{"\xc3\xa4\xc3\xa4\xc3\xa4.txt", x, 0}},
                           core::PackMethod::Stored),
              0);
    const auto run = RunTool({"list", (dir / "a.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "NAME     METHOD              SIZE        PACKED  TIME (UTC)\n"
              "\xc3\xa4\xc3\xa4\xc3\xa4.txt  stored                 1             1  "
              "1970-01-01 00:00:00\n"
              "1 entry                         1             1\n");
}

// Porcelain gives name, method, size, packed size and time, separated by tabs; only its first line
// is checked. In JSON the backslash in the name is doubled, and the time carries a Z suffix.
TEST(List, PorcelainAndJsonAreForScripts) {
    TempFolder dir;
    WriteFile(dir / "a.pbo", Sample(core::PackMethod::Compressed), 0);
    const auto porcelain = RunTool({"list", "--porcelain", (dir / "a.pbo").string()});
    EXPECT_EQ(porcelain.out.substr(0, porcelain.out.find('\n')),
              "a.txt\tcompressed\t3\t8\t2005-07-07 12:00:00");
    const auto json = RunTool({"list", "--json", (dir / "a.pbo").string()});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_NE(json.out.find("{\"name\": \"sub\\\\b.txt\", \"method\": \"compressed\", \"size\": "
                            "2000, \"dataSize\": "),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"time\": \"2005-07-07T12:00:00Z\"}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"totals\": {\"entries\": 2, \"size\": 2003"), std::string::npos)
        << json.out;
}

TEST(List, EscapesControlBytesInNames) {
    TempFolder dir;
    const Bytes x = support::corpus::FromString("x");
    WriteFile(dir / "a.pbo",
              core::BuildArchive(std::vector<core::PackItem>{{"evil\x1b[2Jname\n.txt", x, 0}},
                                 core::PackMethod::Compressed),
              0);
    for (const char* format : {"--porcelain", "--json"}) {
        const auto run = RunTool({"list", format, (dir / "a.pbo").string()});
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << format;
        EXPECT_NE(run.out.find(format == std::string("--json") ? "evil\\u001b[2Jname\\u000a.txt"
                                                               : "evil\\x1b[2Jname\\x0a.txt"),
                  std::string::npos)
            << run.out;
    }
    const auto verify = RunTool({"verify", (dir / "a.pbo").string()});
    EXPECT_EQ(verify.err.find('\x1b'), std::string::npos);
}

// How --json writes a name: ASCII only, so that two different names never read
// the same once parsed, and a name that is not UTF-8 carries its bytes in hex.
struct JsonNameCase {
    const char* label;
    const char* name;
    const char* json;  // what follows "name": in the entry's object
};

TEST(List, JsonNamesReadBackAsTheirBytes) {
    const JsonNameCase cases[] = {
        {"ascii with quote and backslash", "a\"b\\c.txt", R"("a\"b\\c.txt", "method")"},
        {"utf8 e acute", "caf\xc3\xa9.txt", R"("caf\u00e9.txt", "method")"},
        {"latin1 e acute is not utf8", "caf\xe9.txt",
         R"("caf\ufffd.txt", "nameHex": "636166e92e747874", "method")"},
        {"beyond the basic plane", "\xf0\x9f\x98\x80.txt", R"("\ud83d\ude00.txt", "method")"},
        {"overlong slash is not utf8",
         "a\xc0\xaf"
         "b",
         R"("a\ufffd\ufffdb", "nameHex": "61c0af62", "method")"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const Bytes x = support::corpus::FromString("x");
        WriteFile(dir / "a.pbo",
                  core::BuildArchive(std::vector<core::PackItem>{{c.name, x, 0}},
                                     core::PackMethod::Stored),
                  0);
        const auto run = RunTool({"list", "--json", (dir / "a.pbo").string()});
        EXPECT_NE(run.out.find(std::string("{\"name\": ") + c.json), std::string::npos)
            << c.label << ": " << run.out;
        EXPECT_TRUE(std::all_of(run.out.begin(), run.out.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x80;
        })) << c.label;
    }
}

// Two missing archives surround one good one, and the exit code is 2. The array must open directly
// with the good archive's object, with no leading comma, and close as the entries array, the
// object and the outer array.
TEST(List, JsonOfSeveralArchivesStaysValidWhenOneIsMissing) {
    TempFolder dir;
    WriteFile(dir / "a.pbo", Sample(core::PackMethod::Stored), 0);
    const auto run = RunTool({"list", "--json", (dir / "missing.pbo").string(),
                              (dir / "a.pbo").string(), (dir / "missing2.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.substr(0, 2), "[{") << run.out;
    EXPECT_EQ(run.out.find("[,"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 4), "]}]\n") << run.out;
}

struct SizeFieldCase {
    const char* label;
    // An index into header.entries: 0 is a.txt and 1 is sub\b.txt.
    std::size_t entry;  // whose data size is changed
    std::int32_t dataSize;
    const char* listSays;
    const char* verifySays;
};

void PrintTo(const SizeFieldCase& c, std::ostream* os) {
    *os << c.label;
}

class CorruptDataSize : public ::testing::TestWithParam<SizeFieldCase> {};

// One entry's data size field is overwritten. list and verify both exit 1, each with its own
// wording.
TEST_P(CorruptDataSize, IsReportedByListAndVerify) {
    const auto& c = GetParam();
    TempFolder dir;
    Bytes image = Sample(core::PackMethod::Compressed);
    core::Header header;
    ASSERT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    const std::size_t at = core::DataSizeFieldOffsets(header.entries)[c.entry];
    // The cast keeps the bit pattern, so -5 is stored in two's complement and read back as -5.
    core::StoreU32Le(image.data() + at, static_cast<std::uint32_t>(c.dataSize));
    WriteFile(dir / "a.pbo", image, 0);

    const auto list = RunTool({"list", (dir / "a.pbo").string()});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.err.find(c.listSays), std::string::npos) << list.err;
    const auto verify = RunTool({"verify", (dir / "a.pbo").string()});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find(c.verifySays), std::string::npos) << verify.err;
}

// 2130707283 lies far beyond the small image, so list calls it reaching past the end. -5 is
// reported as a negative size.
INSTANTIATE_TEST_SUITE_P(
    Fields, CorruptDataSize,
    ::testing::Values(
        SizeFieldCase{"huge", 1, 2130707283,
                      "sub\\b.txt: damaged: data size 2130707283 reaches past the end",
                      "sub\\b.txt: damaged: data size field says 2130707283"},
        SizeFieldCase{"negative", 0, -5, "a.txt: damaged: negative data size -5",
                      "a.txt: damaged: data size field says -5"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Damage that moves where later blocks start, or hides them. Other threads
// expand blocks ahead at the places the data size fields give; what verify
// reports and unpack writes must still be what one reader walking the blocks in
// turn finds.
struct ReadDamageCase {
    const char* label;
    // Receives the image, the offsets of the data size fields, and the block starts computed from
    // the undamaged header.
    void (*damage)(Bytes& image, const std::vector<std::size_t>& sizeFields,
                   const std::vector<std::size_t>& blockStarts);
    int exitCode;
    const char* out;
    const char* err;  // a part of it
};

void PrintTo(const ReadDamageCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadOnThreads : public ::testing::TestWithParam<ReadDamageCase> {};

TEST_P(ReadOnThreads, ReportsWhatAReadingInTurnFinds) {
    const auto& c = GetParam();
    static const Bytes first = support::corpus::Text(3000, 1),
                       second = support::corpus::BinaryLike(2500, 2),
                       third = support::corpus::Text(1000, 3),
                       fourth = support::corpus::FromString("the end");
    Bytes image = core::BuildArchive(std::vector<core::PackItem>{{"first.txt", first, 0},
                                                                 {"second.bin", second, 0},
                                                                 {"third.txt", third, 0},
                                                                 {"fourth.txt", fourth, 0}},
                                     core::PackMethod::Compressed);
    core::Header header;
    ASSERT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    // The starts are built backwards from the image's end, taking the blocks to lie back to back
    // and end the image. With sizes d0..d3 and image size N, this gives {N-d0-d1-d2-d3,
    // N-d1-d2-d3, N-d2-d3, N-d3, N}, so starts[i] is where entry i begins.
    std::vector<std::size_t> starts{image.size()};
    for (auto e = header.entries.rbegin(); e != header.entries.rend(); ++e)
        starts.insert(starts.begin(), starts.front() - static_cast<std::size_t>(e->dataSize));
    // The damage is applied after the offsets and starts were taken from the intact header.
    c.damage(image, core::DataSizeFieldOffsets(header.entries), starts);
    TempFolder dir;
    const std::string archive = (dir / "a.pbo").string();
    WriteFile(archive, image, 0);

    // Unpack reads the blocks the same way: the same files, with the same bytes,
    // and the same exit, on any number of threads.
    std::map<std::string, Bytes> firstTree;
    int firstExit = -1;
    // The same archive is read with 1, 2 and 3 threads. Each verify run must match the case
    // exactly.
    for (const char* jobs : {"1", "2", "3"}) {
        const auto run = RunTool({"verify", "--jobs", jobs, archive});
        EXPECT_EQ(run.exitCode, c.exitCode) << jobs << " threads: " << run.err;
        EXPECT_EQ(run.out, c.out) << jobs << " threads";
        EXPECT_NE(run.err.find(c.err), std::string::npos) << jobs << " threads: " << run.err;

        // Each thread count unpacks into its own folder, so the trees do not mix.
        const fs::path out = dir / (std::string("out") + jobs);
        const auto unpack = RunTool({"unpack", "--jobs", jobs, archive, out.string()});
        std::map<std::string, Bytes> tree;
        for (const auto& file : FilesUnder(out))
            tree[file] = ReadFile(out / file);
        // The first run, on one thread, sets the exit code and tree that later runs must match.
        // Unpack is compared across thread counts, not against fixed values.
        if (firstExit == -1) {
            firstExit = unpack.exitCode;
            firstTree = tree;
            continue;
        }
        EXPECT_EQ(unpack.exitCode, firstExit) << jobs << " threads: " << unpack.err;
        EXPECT_TRUE(tree == firstTree) << jobs << " threads wrote other files";
    }
}

// Reads the field as signed, adds delta and writes it back; a delta of -3 makes the size three
// bytes shorter.
void AddToDataSize(Bytes& image, std::size_t field, std::int32_t delta) {
    const auto size = static_cast<std::int32_t>(core::LoadU32Le(image.data() + field));
    core::StoreU32Le(image.data() + field, static_cast<std::uint32_t>(size + delta));
}

// Undamaged, the sizes sum to 3000 + 2500 + 1000 + 7 = 6507 bytes. A wrong size field still
// reports 6507 bytes, with that one entry damaged.
INSTANTIATE_TEST_SUITE_P(
    Damage, ReadOnThreads,
    ::testing::Values(
        ReadDamageCase{"none", [](Bytes&, const auto&, const auto&) {}, 0,
                       "4 entries, 6507 bytes, 0 damaged\n", ""},
        ReadDamageCase{"first_size_field_short",
                       [](Bytes& image, const auto& fields, const auto&) {
                           AddToDataSize(image, fields[0], -3);
                       },
                       1, "4 entries, 6507 bytes, 1 damaged\n", "first.txt: damaged: data size"},
        ReadDamageCase{"second_size_field_long",
                       [](Bytes& image, const auto& fields, const auto&) {
                           AddToDataSize(image, fields[1], 7);
                       },
                       1, "4 entries, 6507 bytes, 1 damaged\n", "second.bin: damaged: data size"},
        ReadDamageCase{"second_size_field_negative",
                       [](Bytes& image, const auto& fields, const auto&) {
                           // Read as signed, 0xFFFFFFF0 is -16.
                           core::StoreU32Le(image.data() + fields[1], 0xFFFFFFF0u);
                       },
                       1, "4 entries, 6507 bytes, 1 damaged\n", "second.bin: damaged: data size"},
        ReadDamageCase{
            "second_checksum",
            [](Bytes& image, const auto&, const auto& starts) { image[starts[2] - 1] ^= 0x10; }, 1,
            "4 entries, 6507 bytes, 1 damaged\n", "second.bin: checksum mismatch"},
        ReadDamageCase{
            "cut_in_third",
            [](Bytes& image, const auto&, const auto& starts) { image.resize(starts[2] + 20); }, 1,
            "4 entries, 5500 bytes, 2 damaged\n", "third.txt: damaged"},
        ReadDamageCase{"bytes_after_the_last",
                       [](Bytes& image, const auto&, const auto&) {
                           // Three bytes after the last block leave the exit code at 0, but they
                           // are still noted on stderr.
                           image.insert(image.end(), {1, 2, 3});
                       },
                       0, "4 entries, 6507 bytes, 0 damaged\n", "3 bytes after the last"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

struct NotArchiveCase {
    const char* label;
    Bytes contents;
    const char* says;
};

void PrintTo(const NotArchiveCase& c, std::ostream* os) {
    *os << c.label;
}

class NotAnArchive : public ::testing::TestWithParam<NotArchiveCase> {};

// Each of the three commands must exit 1 with the wording. None may talk of an end record, which
// shows the file is rejected before any parsing goes that far.
TEST_P(NotAnArchive, IsCalledSo) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "x.pbo", c.contents, 0);
    for (const char* command : {"list", "verify", "info"}) {
        const auto run = RunTool({command, (dir / "x.pbo").string()});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << command << ": " << run.err;
        EXPECT_EQ(run.err.find("end record"), std::string::npos) << run.err;
    }
}

// An empty file gets its own wording. Text gets the plain one.
INSTANTIATE_TEST_SUITE_P(
    Files, NotAnArchive,
    ::testing::Values(NotArchiveCase{"empty", {}, "not an archive (an empty file)"},
                      NotArchiveCase{"text",
                                     support::corpus::FromString("just some notes\nand more\n"),
                                     "not an archive"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(List, ToAFullDeviceFails) {
    TempFolder dir;
    WriteFile(dir / "a.pbo", Sample(core::PackMethod::Compressed), 0);
    RunSetup full;
    // Every write to /dev/full fails with "No space left on device". Each command must notice
    // this, name standard output and exit 2.
    full.stdoutPath = "/dev/full";
    for (const char* command : {"list", "verify", "info"}) {
        const auto run = RunTool({command, (dir / "a.pbo").string()}, full);
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_NE(run.err.find("standard output: No space left on device"), std::string::npos)
            << run.err;
    }
}

// The '?' keeps the name from being a file. verify exits 1 even though nothing is damaged, and
// counts the name in its summary line.
TEST(Verify, ReportsNamesThatCannotBeFiles) {
    TempFolder dir;
    const Bytes x = support::corpus::FromString("x");
    WriteFile(
        dir / "a.pbo",
        core::BuildArchive(std::vector<core::PackItem>{{"what?.txt", x, 0}, {"fine.txt", x, 0}},
                           core::PackMethod::Compressed),
        0);
    const auto run = RunTool({"verify", (dir / "a.pbo").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("what?.txt: name cannot be a file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "2 entries, 2 bytes, 0 damaged, 1 name that cannot be a file\n");
}

TEST(SeveralArchives, AreListedAndVerifiedInTurn) {
    TempFolder dir;
    WriteFile(dir / "a.pbo", Sample(core::PackMethod::Compressed), 0);
    WriteFile(dir / "b.pbo", Sample(core::PackMethod::Stored), 0);
    Bytes bad = Sample(core::PackMethod::Compressed);
    // Flips a bit in the last byte, which lies in the last block (sub\b.txt), so that one entry is
    // reported damaged.
    bad.back() ^= 1;
    WriteFile(dir / "c.pbo", bad, 0);
    const std::string a = (dir / "a.pbo").string(), b = (dir / "b.pbo").string(),
                      c = (dir / "c.pbo").string();
    // With several archives, each summary line starts with the archive's path.
    const auto good = RunTool({"verify", a, b});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.out, a + ": 2 entries, 2003 bytes, 0 damaged\n" + b +
                            ": 2 entries, 2003 bytes, 0 damaged\n");
    // A damaged archive in the middle makes the exit code 1. The archives after it are still
    // verified.
    const auto mixed = RunTool({"verify", a, c, b});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_NE(mixed.out.find(c + ": 2 entries, 2003 bytes, 1 damaged\n"), std::string::npos);
    const auto list = RunTool({"list", "--porcelain", a, b});
    EXPECT_EQ(list.exitCode, 0);
    // Porcelain puts a "# path" line before each archive's entries.
    EXPECT_NE(list.out.find("# " + b + "\na.txt\tstored"), std::string::npos) << list.out;
    const auto info = RunTool({"info", a, b});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("archive:        " + b), std::string::npos) << info.out;
}

// pbo diff compares by name and by content, whatever the methods.
struct DiffCase {
    const char* label;
    std::vector<core::PackItem> after;
    core::PackMethod method;
    int exitCode;
    const char* out;
};

TEST(Diff, NamesWhatWasAddedRemovedAndChanged) {
    const Bytes one = support::corpus::FromString("one"), two = support::corpus::FromString("two");
    const Bytes text = support::corpus::Text(5000, 4);
    Bytes textChanged = text;
    // Only one byte of the 5000-byte text is changed, deep inside the data.
    textChanged[4000] ^= 1;
    const std::vector<core::PackItem> before{{"a.txt", one, 0}, {"b.txt", text, 0}};
    // Entry lines come in name order: "+ A.txt" sorts before "- a.txt". The same method or time
    // stamps alone never count as a change.
    const DiffCase cases[] = {
        {"same entries, other method and times",
         {{"a.txt", one, 9}, {"b.txt", text, 9}},
         core::PackMethod::Stored,
         0,
         ""},
        {"one changed in one byte",
         {{"a.txt", one, 0}, {"b.txt", textChanged, 0}},
         core::PackMethod::Compressed,
         1,
         "M b.txt\n0 added, 0 removed, 1 changed\n"},
        {"added and removed",
         {{"b.txt", text, 0}, {"c.txt", two, 0}},
         core::PackMethod::Compressed,
         1,
         "- a.txt\n+ c.txt\n1 added, 1 removed, 0 changed\n"},
        {"letter case is a new name",
         {{"A.txt", one, 0}, {"b.txt", text, 0}},
         core::PackMethod::Compressed,
         1,
         "+ A.txt\n- a.txt\n1 added, 1 removed, 0 changed\n"},
    };
    // Each case has its own folder. The before archive is always compressed, and the after archive
    // uses the case's method.
    for (const auto& c : cases) {
        TempFolder dir;
        WriteFile(dir / "a.pbo", BuildArchive(before, core::PackMethod::Compressed), 0);
        WriteFile(dir / "b.pbo", BuildArchive(c.after, c.method), 0);
        const auto run = RunTool({"diff", (dir / "a.pbo").string(), (dir / "b.pbo").string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.label;
    }
}

// Entries many times the decoder's window, compared as they stream: a change in
// the last byte is found, the same bytes stored or compressed are the same.
TEST(Diff, ComparesLargeEntriesAsTheyStream) {
    // A 3 MiB entry, many times the decoder's window, per the comment above the test.
    const Bytes big = support::corpus::Text(3 << 20, 7);
    Bytes lastChanged = big;
    lastChanged.back() ^= 1;
    Bytes firstChanged = big;
    // One entry differs only in its last byte, the other only in its first, so both ends of the
    // stream are checked.
    firstChanged.front() ^= 1;
    TempFolder dir;
    const std::vector<core::PackItem> before{{"big.bin", big, 0}, {"z.txt", big, 0}};
    WriteFile(dir / "a.pbo", BuildArchive(before, core::PackMethod::Compressed), 0);
    WriteFile(dir / "same.pbo", BuildArchive(before, core::PackMethod::Stored), 0);
    WriteFile(dir / "changed.pbo",
              BuildArchive(std::vector<core::PackItem>{{"big.bin", lastChanged, 0},
                                                       {"z.txt", firstChanged, 0}},
                           core::PackMethod::Compressed),
              0);
    // The same bytes, compressed on one side and stored on the other, must compare equal.
    const auto same = RunTool({"diff", (dir / "a.pbo").string(), (dir / "same.pbo").string()});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const auto changed =
        RunTool({"diff", (dir / "same.pbo").string(), (dir / "changed.pbo").string()});
    EXPECT_EQ(changed.exitCode, 1) << changed.err;
    EXPECT_EQ(changed.out, "M big.bin\nM z.txt\n0 added, 0 removed, 2 changed\n");
}

// Ten bytes are cut from the end. diff writes nothing to stdout, exits 1, and names the damaged
// entry on stderr.
TEST(Diff, ADamagedArchiveIsReportedNotCompared) {
    TempFolder dir;
    const Bytes image = Sample(core::PackMethod::Compressed);
    WriteFile(dir / "a.pbo", image, 0);
    WriteFile(dir / "cut.pbo", Bytes(image.begin(), image.end() - 10), 0);
    const auto run = RunTool({"diff", (dir / "a.pbo").string(), (dir / "cut.pbo").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("sub\\b.txt: damaged"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pbo::test
