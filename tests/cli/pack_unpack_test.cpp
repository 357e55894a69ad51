// Pack, then list, verify and unpack: the round trip keeps names, contents and
// modification times; the archive's order and exact bytes are the format's.

#include <gtest/gtest.h>

#include <sstream>

#include "core/archive_writer.h"
#include "corpus.h"
#include "hex.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

// One file to write under the source folder before packing: name is relative with "/" between
// folders, and stamp is the modification time in seconds from 1970 that the file is given and must
// have again after unpacking.
struct TreeFile {
    std::string name;  // "/" between folder names
    Bytes contents;
    // Signed 32 bits, so the cases reach from before 1970 (-86400, one day earlier, in
    // before_1970) up to 2147483647, the largest int32 value, in nested_with_empty_files.
    std::int32_t stamp;
};

// One parameter case: label names the instance through PrintTo and the suite's name generator, and
// files are what gets written, packed, listed, verified and unpacked.
struct Tree {
    const char* label;
    std::vector<TreeFile> files;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Tree& c, std::ostream* os) {
    *os << c.label;
}

// The fields stay as the text the tool prints, so checks compare them with std::to_string results
// instead of parsing numbers.
struct ListedEntry {
    std::string name, method, size, dataSize, time;
};

// The lines of "pbo list --porcelain": five fields between tabs.
std::vector<ListedEntry> ParseList(const std::string& text) {
    std::vector<ListedEntry> entries;
    std::istringstream lines(text);
    // getline drops each newline, so output ending in "\n" adds no empty line, and empty output
    // gives no entries.
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        // A line ending in a tab loses its empty last field here, so "a\tb\t" gives two fields,
        // not three.
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        // A line of another width fails the test but is skipped rather than aborting, so the lines
        // after it are still parsed.
        EXPECT_EQ(fields.size(), 5u) << line;
        if (fields.size() == 5)
            entries.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return entries;
}

// Archive names use "\" between folders, so test names are converted before they are matched
// against listed names or given to core::PackItem; "sub/deeper/d.bin" becomes "sub\deeper\d.bin".
// The argument is taken by value and changed in place.
std::string ArchiveName(std::string name) {
    for (auto& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// Built once in a function-local static, so ValuesIn reads the same vector each time the suite is
// instantiated.
const std::vector<Tree>& Trees() {
    using namespace support::corpus;
    static const std::vector<Tree> trees = {
        {"one_text_file", {{"readme.txt", Text(5000, 2), 1120737600}}},
        {"nested_with_empty_files",
         {{"a.txt", FromString("abc"), 946684800},
          {"empty.txt", {}, 1000000000},
          {"sub/c.txt", Text(3000, 5), 1700000001},
          {"sub/deeper/d.bin", BinaryLike(2000, 9), 2147483647},
          {"sub/deeper/nothing", {}, 86400}}},
        {"incompressible", {{"noise.bin", Random(70000, 4), 1234567890}}},
        {"long_runs",
         {{"run.bin", Run(100000, 'x'), 1300000000}, {"mixed.bin", Mixed(40000, 6), 0}}},
        {"before_1970", {{"old.txt", FromString("old"), -86400}}},
    };
    return trees;
}

// The bool says whether to pack with --plain; Combine runs every tree both ways.
class RoundTrip : public ::testing::TestWithParam<std::tuple<Tree, bool>> {};

TEST_P(RoundTrip, KeepsNamesContentsAndTimes) {
    const auto& [tree, plain] = GetParam();
    TempFolder dir;
    for (const auto& f : tree.files)
        WriteFile(dir / "src" / f.name, f.contents, f.stamp);
    const std::string archive = (dir / "out.pbo").string();

    std::vector<std::string> packArgs = {"pack", (dir / "src").string(), archive};
    // Inserted at begin() + 1 so the option comes right after "pack" and before the two operands.
    if (plain)
        packArgs.insert(packArgs.begin() + 1, "--plain");
    const auto pack = RunTool(packArgs);
    ASSERT_EQ(pack.exitCode, 0) << pack.err;

    const auto list = RunTool({"list", "--porcelain", archive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto listed = ParseList(list.out);
    // An exact count also rules out extra entries, such as ones for folders.
    ASSERT_EQ(listed.size(), tree.files.size());
    std::uint64_t bytes = 0;
    // bytes sums the content sizes for verify's total: nested_with_empty_files gives 3 + 0 + 3000
    // + 2000 + 0 = 5003.
    for (const auto& f : tree.files) {
        bytes += f.contents.size();
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const auto& e) { return e.name == ArchiveName(f.name); });
        ASSERT_NE(it, listed.end()) << f.name;
        // The method is per run, not per file: in a compressed run even empty and random files
        // must list as "compressed".
        EXPECT_EQ(it->method, plain ? "stored" : "compressed");
        EXPECT_EQ(it->size, std::to_string(f.contents.size()));
        // The data size of a compressed entry depends on the encoder, so it is checked only when
        // stored plainly or empty, where it must equal the content size (0 for an empty file).
        if (plain || f.contents.empty()) {
            EXPECT_EQ(it->dataSize, std::to_string(f.contents.size()));
        }
    }

    const auto verify = RunTool({"verify", archive});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    const std::size_t count = tree.files.size();
    // "entry" is singular only for a count of 1; nested_with_empty_files expects "5 entries, 5003
    // bytes, 0 damaged\n".
    EXPECT_EQ(verify.out, std::to_string(count) + (count == 1 ? " entry, " : " entries, ") +
                              std::to_string(bytes) + " bytes, 0 damaged\n");

    const auto unpack = RunTool({"unpack", archive, (dir / "dst").string()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    // The two listings must match, so unpacking adds no file and drops none, empty ones included.
    EXPECT_EQ(FilesUnder(dir / "dst"), FilesUnder(dir / "src"));
    for (const auto& f : tree.files) {
        EXPECT_EQ(ReadFile(dir / "dst" / f.name), f.contents) << f.name;
        // Times come back exactly, including the negative stamp and the int32 maximum.
        EXPECT_EQ(ModificationStamp(dir / "dst" / f.name), f.stamp) << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(Trees()), ::testing::Bool()),
                         [](const auto& param_info) {
                             // Names are the label plus "_plain" or "_compressed", such as
                             // "long_runs_plain", which keeps every instance name unique.
                             return std::string(std::get<0>(param_info.param).label) +
                                    (std::get<1>(param_info.param) ? "_plain" : "_compressed");
                         });

TEST(PackOrder, IsDepthFirstWithEachFolderInByteOrder) {
    TempFolder dir;
    // A folder's files stand where the folder's own name sorts among its siblings:
    // "a" before "a-b" before "a.txt", though "a\..." sorts after "a-b\..." as text.
    for (const char* name : {"b.txt", "B.txt", "a-b/x", "a.txt", "a/z", "a/y/q", "a/m", "_u", "~t"})
        WriteFile(dir / "src" / name, support::corpus::FromString(name), 1120737600);
    // An empty folder holds no file, and the expected list has no entry for it.
    std::filesystem::create_directories(dir / "src" / "empty_folder");
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}).exitCode, 0);

    const auto list = RunTool({"list", "--porcelain", (dir / "o.pbo").string()});
    std::vector<std::string> names;
    for (const auto& e : ParseList(list.out))
        names.push_back(e.name);
    // Byte order puts "B" (0x42) before "_" (0x5F) before lowercase before "~" (0x7E); "a" is a
    // prefix of "a-b", and "-" (0x2D) sorts before "." (0x2E), so folder a's files come first,
    // then a-b's, then a.txt.
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "_u", "a\\m", "a\\y\\q", "a\\z", "a-b\\x",
                                               "a.txt", "b.txt", "~t"}));
}

TEST(PackOrder, LinkedFoldersAreNotDescendedInto) {
    TempFolder dir;
    WriteFile(dir / "src" / "sub" / "f.txt", support::corpus::FromString("f"), 1120737600);
    // A link back to the folder's own parent: followed, it would never end.
    std::filesystem::create_directory_symlink(dir / "src", dir / "src" / "sub" / "loop");
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}).exitCode, 0);
    const auto entries = ParseList(RunTool({"list", "--porcelain", (dir / "o.pbo").string()}).out);
    // One entry: the link gives none of its own, and nothing under it is listed.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "sub\\f.txt");
}

// hex is the whole expected archive as spaced hex text; listLine is the exact porcelain output for
// it.
struct ExactCase {
    const char* label;
    bool plain;
    const char* hex;
    const char* listLine;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.label;
}

class OneFileArchive : public ::testing::TestWithParam<ExactCase> {};

TEST_P(OneFileArchive, HasTheFormatsExactBytes) {
    const auto& c = GetParam();
    TempFolder dir;
    WriteFile(dir / "src" / "a.txt", support::corpus::FromString("abc"), 1120737600);
    std::vector<std::string> args = {"pack", (dir / "src").string(), (dir / "o.pbo").string()};
    if (c.plain)
        args.insert(args.begin() + 1, "--plain");
    ASSERT_EQ(RunTool(args).exitCode, 0);
    // Both sides go through ToHex, so a mismatch prints as readable hex rather than raw bytes.
    EXPECT_EQ(core::test::ToHex(ReadFile(dir / "o.pbo")),
              core::test::ToHex(core::test::Hex(c.hex)));
    EXPECT_EQ(RunTool({"list", "--porcelain", (dir / "o.pbo").string()}).out, c.listLine);
}

// The record of a.txt (name, method, content size, reserved, time stamp, data size),
// the end record, then the data block.
INSTANTIATE_TEST_SUITE_P(
    Methods, OneFileArchive,
    ::testing::Values(
        ExactCase{
            "compressed", false,
            "61 2E 74 78 74 00  73 72 70 43  03 00 00 00  00 00 00 00  40 19 CD 42  08 00 00 00"
            "  00 00000000 00000000 00000000 00000000 00000000"
            "  07 61 62 63 26 01 00 00",
            "a.txt\tcompressed\t3\t8\t2005-07-07 12:00:00\n"},
        ExactCase{
            "plain", true,
            "61 2E 74 78 74 00  00 00 00 00  00 00 00 00  00 00 00 00  40 19 CD 42  03 00 00 00"
            "  00 00000000 00000000 00000000 00000000 00000000"
            "  61 62 63",
            "a.txt\tstored\t3\t3\t2005-07-07 12:00:00\n"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The tool streams its archive to disk and rewrites the header at the end; the core's
// in-memory writer builds it in one piece. Both must give the same bytes.
TEST(PackedBytes, EqualTheInMemoryWriters) {
    TempFolder dir;
    // Small stamps and an empty file in a subfolder; the same list is written to disk and handed
    // to BuildArchive.
    const std::vector<TreeFile> files = {{"a/x.bin", support::corpus::BinaryLike(3000, 1), 5},
                                         {"a/y.txt", {}, 6},
                                         {"b.txt", support::corpus::Text(2500, 2), 7}};
    std::vector<core::PackItem> items;
    for (const auto& f : files) {
        WriteFile(dir / "src" / f.name, f.contents, f.stamp);
        // Items carry the archive's "\" names and the files' stamps, so BuildArchive gets the same
        // input that pack reads from the folder.
        items.push_back({ArchiveName(f.name), f.contents, f.stamp});
    }
    // Each pass overwrites o.pbo, and the tool's output must equal BuildArchive called with the
    // matching method.
    for (const bool plain : {false, true}) {
        std::vector<std::string> args = {"pack", (dir / "src").string(), (dir / "o.pbo").string()};
        if (plain)
            args.insert(args.begin() + 1, "--plain");
        ASSERT_EQ(RunTool(args).exitCode, 0);
        EXPECT_EQ(ReadFile(dir / "o.pbo"),
                  core::BuildArchive(
                      items, plain ? core::PackMethod::Stored : core::PackMethod::Compressed))
            << (plain ? "plain" : "compressed");
    }
}

TEST(PackEmptyFolder, GivesTheEndRecordAlone) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "src");
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), (dir / "o.pbo").string()}).exitCode, 0);
    // 21 zero bytes: the end record alone, the same bytes that follow the a.txt record in the
    // exact cases.
    EXPECT_EQ(ReadFile(dir / "o.pbo"), Bytes(21, 0));
    // Zero takes the plural, "0 entries".
    EXPECT_EQ(RunTool({"verify", (dir / "o.pbo").string()}).out, "0 entries, 0 bytes, 0 damaged\n");
}

}  // namespace
}  // namespace pbo::test
