// The --json outputs of list, info, verify and diff: one valid JSON value each,
// every field as it stands (a method of any value, sizes, time stamps, offsets),
// names escaped by one rule and carried in hex when they are not UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "core/little_endian.h"
#include "corpus.h"
#include "json_check.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Stored "odd.bin" whose method field holds 0x12345678 (readers take it as
// stored), a compressed "é\x01.txt", and a name that is not UTF-8; the time
// 2005-07-07 12:00:00.
Bytes OddArchive() {
    // Static, so the bytes are built once and stay alive for every image built from them.
    static const Bytes abc = support::corpus::FromString("abc"),
                       text = support::corpus::Text(500, 1), z = support::corpus::FromString("z");
    Bytes image = BuildArchive(std::vector<core::PackItem>{{"odd.bin", abc, 1120737600},
                                                           {"\xc3\xa9\x01.txt", text, 1120737600},
                                                           {"bad\xff.txt", z, 1120737600}},
                               core::PackMethod::Compressed);
    // EXPECT_EQ only records a failure, so the function goes on after a bad parse. The parsed
    // entries give the field offsets used below.
    core::Header header;
    EXPECT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    // The method field stands 16 bytes before the data size field.
    const std::size_t method = core::DataSizeFieldOffsets(header.entries)[0] - 16;
    // Only the first entry, odd.bin, is changed. The value is written in place, little-endian,
    // over its method field.
    core::StoreU32Le(image.data() + method, 0x12345678);
    return image;
}

// Records a failure that shows the label and the whole output when stdout is not one JSON value.
// It returns stdout either way, so callers can search it.
std::string Valid(const ToolRun& run, const std::string& label) {
    const std::string problem = JsonProblem(run.out);
    EXPECT_EQ(problem, "") << label << ": " << run.out;
    return run.out;
}

TEST(JsonOutput, EveryCommandGivesTheRawFieldsAndValidJson) {
    TempFolder dir;
    const std::string a = (dir / "a.pbo").string();
    WriteFile(a, OddArchive(), 0);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::vector<const char*> parts;
    } cases[] = {
        {{"list", "--json", a},
         0,
         {"{\"name\": \"odd.bin\", \"method\": \"stored\", ", "\"methodField\": \"0x12345678\"",
          "\"timeStamp\": 1120737600", "\"offset\": ", "\"name\": \"\\u00e9\\u0001.txt\"",
          "\"name\": \"bad\\ufffd.txt\", \"nameHex\": \"626164ff2e747874\""}},
        {{"info", "--json", a},
         0,
         {"\"entries\": 3, \"compressed\": 2, \"stored\": 1", "\"productBlock\": null",
          "\"headerOffset\": 0", "\"endRecord\": {\"methodField\": \"0x00000000\"",
          "\"problems\": []"}},
        // A control byte in a name: it cannot be a file.
        {{"verify", "--json", a},
         1,
         {"\"methodField\": \"0x12345678\"", "\"status\": \"ok\"", "\"damaged\": 0",
          "\"namesThatCannotBeFiles\": 1", "\"nameHex\": \"626164ff2e747874\"", "\"blockSize\": "}},
    };
    // For each command this checks the exit code, the JSON validity and each expected part. Every
    // byte must be below 0x80, so any character outside ASCII must come out escaped.
    for (const auto& c : cases) {
        const auto run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
        const std::string out = Valid(run, c.args[0]);
        for (const char* part : c.parts)
            EXPECT_NE(out.find(part), std::string::npos) << c.args[0] << " lacks " << part;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x80;
        })) << c.args[0];
    }
}

TEST(JsonOutput, StaysValidForSeveralArchivesDamageAndMissingOnes) {
    TempFolder dir;
    const std::string a = (dir / "a.pbo").string(), cut = (dir / "cut.pbo").string(),
                      missing = (dir / "missing.pbo").string();
    WriteFile(a, OddArchive(), 0);
    const Bytes text = support::corpus::Text(3000, 2);
    const Bytes image =
        BuildArchive(std::vector<core::PackItem>{{"a.txt", text, 0}, {"b.txt", text, 0}},
                     core::PackMethod::Compressed);
    // Cutting five bytes off the end leaves the last entry's block short.
    WriteFile(cut, Bytes(image.begin(), image.end() - 5), 0);
    for (const char* command : {"list", "info", "verify"}) {
        // The missing archive is named both first and last, around a good and a damaged one. The
        // exit code is 2, and the output must still be one valid JSON value despite the gaps.
        const auto run = RunTool({command, "--json", missing, a, cut, missing});
        EXPECT_EQ(run.exitCode, 2) << command;
        Valid(run, command);
    }
    // On its own, the cut archive makes verify exit 1, for damage. The run above exits 2 because a
    // file is missing.
    const auto verify = RunTool({"verify", "--json", cut});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(Valid(verify, "verify").find("\"status\": \"damaged\", \"problem\": \"damaged: "),
              std::string::npos)
        << verify.out;
}

// Archives with and without a product block: a block is a reader's mark at
// offsets 34 to 43 and what else its 46 bytes hold.
Bytes Block(char first, std::uint8_t stampByte, const char* text13) {
    // Zero-filled to kProductBlockSize. Bytes 0 and 13 and the 13 bytes from offset 21 are set by
    // the caller, and the mark is copied in last at its offset.
    Bytes block(core::kProductBlockSize, 0);
    block[0] = static_cast<std::uint8_t>(first);
    block[13] = stampByte;
    // Exactly 13 bytes are copied, embedded NULs included. "prefix\0mod\0\0\0" is 6 + 1 + 3 + 3 =
    // 13, so the literal's own terminator is left out.
    std::memcpy(block.data() + 21, text13, 13);
    std::memcpy(block.data() + core::kProductMarkOffset, core::kProductMark.data(),
                core::kProductMark.size());
    return block;
}

// The block goes in front of the archive bytes. The archive is built as if no block were there.
Bytes WithBlock(const Bytes& block, const std::vector<core::PackItem>& items) {
    Bytes image = block;
    const Bytes archive = BuildArchive(items, core::PackMethod::Compressed);
    image.insert(image.end(), archive.begin(), archive.end());
    return image;
}

TEST(Diff, TellsTheProductBlockAddedRemovedOrChangedByItsParts) {
    // Items hold views of their bytes.
    const Bytes a = support::corpus::FromString("a"), b = support::corpus::FromString("b");
    const std::vector<core::PackItem> items = {{"a.txt", a, 0}};
    const std::vector<core::PackItem> more = {{"a.txt", a, 0}, {"b.txt", b, 0}};
    const Bytes plain = BuildArchive(items, core::PackMethod::Compressed);
    // This is the before side of every case in the loop. Each case differs from it only in the
    // block, or has no block at all.
    const Bytes one = WithBlock(Block(0, 0, "prefix\0mod\0\0\0"), items);
    const struct {
        const char* label;
        Bytes after;
        const char* out;
    } cases[] = {
        {"same block", one, ""},
        {"text", WithBlock(Block(0, 0, "prefix\0mud\0\0\0"), items),
         "product block changed: text\n0 added, 0 removed, 0 changed, product block changed\n"},
        {"two parts", WithBlock(Block(1, 7, "prefix\0mod\0\0\0"), items),
         "product block changed: nameByte, timeStamp\n0 added, 0 removed, 0 changed, product "
         "block changed\n"},
        {"removed", plain,
         "product block removed\n0 added, 0 removed, 0 changed, product block removed\n"},
    };
    // Each case gets a fresh folder. The exit code is 1 exactly when some output is expected,
    // which *c.out tests through its first character.
    for (const auto& c : cases) {
        TempFolder dir;
        WriteFile(dir / "a.pbo", one, 0);
        WriteFile(dir / "b.pbo", c.after, 0);
        const auto run = RunTool({"diff", (dir / "a.pbo").string(), (dir / "b.pbo").string()});
        EXPECT_EQ(run.exitCode, *c.out ? 1 : 0) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.label;
    }
    TempFolder dir;
    WriteFile(dir / "plain.pbo", plain, 0);
    WriteFile(dir / "one.pbo", one, 0);
    WriteFile(dir / "more.pbo", WithBlock(Block(0, 0, "prefix\0mod\0\0\0"), more), 0);
    // From plain to more, a block and b.txt are both added. The block line comes before the entry
    // lines, and the totals line ends with the block's change.
    const auto added = RunTool({"diff", (dir / "plain.pbo").string(), (dir / "more.pbo").string()});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(added.out,
              "product block added\n+ b.txt\n1 added, 0 removed, 0 changed, product block added\n");
    // one and more carry the same block, so productBlock is null. b.txt is added, with before null
    // and its after object filled in.
    const auto json =
        RunTool({"diff", "--json", (dir / "one.pbo").string(), (dir / "more.pbo").string()});
    EXPECT_EQ(json.exitCode, 1);
    const std::string out = Valid(json, "diff --json");
    EXPECT_NE(out.find("\"productBlock\": null"), std::string::npos) << out;
    EXPECT_NE(out.find("{\"change\": \"added\", \"name\": \"b.txt\", \"before\": null, "
                       "\"after\": {\"method\": \"compressed\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"totals\": {\"added\": 1, \"removed\": 0, \"changed\": 0}"),
              std::string::npos)
        << out;
    // From one to plain, only the block is removed. The JSON then gives productBlock as an object
    // with change "removed".
    const auto blockJson =
        RunTool({"diff", "--json", (dir / "one.pbo").string(), (dir / "plain.pbo").string()});
    EXPECT_NE(Valid(blockJson, "diff --json").find("\"productBlock\": {\"change\": \"removed\""),
              std::string::npos)
        << blockJson.out;
}

}  // namespace
}  // namespace pbo::test
