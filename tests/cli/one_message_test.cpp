// A file that is no archive, and an archive cut short, are each told in one
// message per command, with the exit code scripts rely on; a damaged archive is
// never called something else.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "core/archive_writer.h"
#include "corpus.h"
#include "three_entry_sample.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// Copies each character of `text` as one byte. The callers give their literals an explicit length,
// so zero bytes inside a literal are kept and do not end the string early.
Bytes FromBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Counts only newline characters. A stderr that holds one message ending in a newline gives 1, two
// messages give 2, and a message missing its final newline gives 0.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every reading command on `archive`, with the words after it: cat asks for a.txt,
// unpack writes into `out`.
std::vector<std::vector<std::string>> ReadingCommands(const std::string& archive,
                                                      const fs::path& out) {
    // Six commands, one of each reading kind. In each, args[0] is the command and args[1] the word
    // after it; the tests join these two into the label printed on a failure.
    return {{"list", archive},   {"list", "--json", archive},       {"info", archive},
            {"verify", archive}, {"unpack", archive, out.string()}, {"cat", archive, "a.txt"}};
}

// A ZIP file as a zip tool writes one: the local header of a.txt holding "abc"
// stored, its central directory record and the end record.
Bytes ZipFile() {
    // The explicit length of 38 takes in the whole literal, 30 bytes of header and the 8 of
    // "a.txtabc", including the zero bytes the header holds.
    Bytes zip =
        FromBytes(std::string_view("PK\x03\x04\x0a\x00\x00\x00\x00\x00\x21\x4e\x8f\x5b"
                                   "\xc2\x41\x24\x35\x03\x00\x00\x00\x03\x00\x00\x00"
                                   "\x05\x00\x00\x00"
                                   "a.txtabc",
                                   38));
    // The two records are kept in one literal: 51 bytes of central directory record, then the
    // 22-byte end record, which a zip reader expects at the very end of the file.
    const Bytes central = FromBytes(std::string_view(
        "PK\x01\x02\x14\x03\x0a\x00\x00\x00\x00\x00\x21\x4e\x8f\x5b\xc2\x41\x24\x35\x03\x00\x00"
        "\x00\x03\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xa4\x81\x00\x00"
        "\x00\x00"
        "a.txt"
        "PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x33\x00\x00\x00\x26\x00\x00\x00\x00\x00",
        51 + 22));
    // The central part goes after the local header and data, so the end record is the last thing
    // in the file.
    zip.insert(zip.end(), central.begin(), central.end());
    return zip;
}

// One file that is not an archive. `label` names the test case, and `why` is the reason the tool
// must give for this file.
struct NotArchiveFile {
    const char* label;
    Bytes contents;
    const char* why;  // inside "not an archive (...)"
};

// GoogleTest calls this to print a parameter, so a failing case is shown by its label instead of a
// dump of its bytes.
void PrintTo(const NotArchiveFile& c, std::ostream* os) {
    *os << c.label;
}

class NotAnArchiveForEveryCommand : public ::testing::TestWithParam<NotArchiveFile> {};

TEST_P(NotAnArchiveForEveryCommand, IsToldInOneMessage) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto archive = (dir / "x.pbo").string();
    // The fixed name x.pbo lets the expected message begin with "x.pbo: " for every case.
    WriteFile(archive, c.contents, 0);
    for (const auto& args : ReadingCommands(archive, dir / "out")) {
        const auto run = RunTool(args);
        const std::string what = args[0] + " " + args[1];
        // Exit code 1 is what each reading command must give for such a file; scripts tell it
        // apart from 2.
        EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err;
        // Exactly one line: a warning followed by the error, or one error repeated, would fail
        // here.
        EXPECT_EQ(Lines(run.err), 1u) << what << ": " << run.err;
        // The reason must come straight after "not an archive (", so "x.pbo: not an archive (a ZIP
        // file)" passes. Only the opening parenthesis is checked.
        EXPECT_NE(run.err.find("x.pbo: not an archive (" + std::string(c.why)), std::string::npos)
            << what << ": " << run.err;
    }
    // unpack is among the commands, with dir/out as its folder. Refusing the file must happen
    // before that folder is made.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Example: Repeated(3, 0) gives three zero bytes. The zeros case uses 4096 of them.
Bytes Repeated(std::size_t count, std::uint8_t byte) {
    return Bytes(count, byte);
}

// ASCII `text` as a Windows editor saves it in UTF-16: a byte order mark, then two
// bytes a character.
Bytes Utf16Text(std::string_view text) {
    // The byte order mark of little-endian UTF-16.
    Bytes bytes = {0xff, 0xfe};
    // Each character becomes its byte followed by a zero byte: "hi" gives ff fe 68 00 69 00. This
    // is only right for ASCII; a byte above 0x7f would still be one byte followed by a zero.
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

// The name generator turns each label into its test's name, so labels must stay distinct and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, NotAnArchiveForEveryCommand,
    ::testing::Values(
        NotArchiveFile{"zip", ZipFile(), "a ZIP file"},
        NotArchiveFile{"png",
                       FromBytes(std::string_view("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00"
                                                  "\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00"
                                                  "\x1f\x15\xc4\x89",
                                                  33)),
                       "a PNG image"},
        NotArchiveFile{"gzip",
                       FromBytes(std::string_view("\x1f\x8b\x08\x00\x00\x00\x00\x00"
                                                  "\x00\x03\x4b\x4c\x4a\x06\x00\xc2\x41"
                                                  "\x24\x35\x03\x00\x00\x00",
                                                  23)),
                       "a gzip file"},
        NotArchiveFile{"jpeg",
                       FromBytes(std::string_view("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00"
                                                  "\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43\x00"
                                                  "\x08\x06\x06\x07\x06\x05\x08\x07\x07\x07",
                                                  35)),
                       "its first bytes are no entry record"},
        NotArchiveFile{"utf16_text", Utf16Text("hello there, one and all\r\n"),
                       "its first bytes are no entry record"},
        NotArchiveFile{"text", support::corpus::FromString("class CfgPatches {};\n"),
                       "no entry list"},
        NotArchiveFile{"empty", {}, "an empty file"},
        NotArchiveFile{"zeros", Repeated(4096, 0), "nothing but zero bytes"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Damage that must be told as damage, never as "not an archive".
struct DamageCase {
    const char* label;
    // Edits the sample's bytes in place, before they are written to disk.
    void (*damage)(Sample&);
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class DamagedArchive : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, IsNeverCalledNotAnArchive) {
    // Each damage is tried on a compressed sample and on a stored one.
    for (const bool stored : {false, true}) {
        TempFolder dir;
        Sample sample = MakeSample(stored);
        GetParam().damage(sample);
        const auto archive = (dir / "x.pbo").string();
        WriteFile(archive, sample.image, 0);
        for (const auto& args : ReadingCommands(archive, dir / "out")) {
            const auto run = RunTool(args);
            // Only the absence of "not an archive" is checked for every command. The exit codes of
            // the other commands are left free here; verify's is checked on its own below.
            EXPECT_EQ(run.err.find("not an archive"), std::string::npos)
                << args[0] << " (stored: " << stored << "): " << run.err;
        }
        // Whatever the damage, verify must report it with exit code 1.
        const auto verify = RunTool({"verify", archive});
        EXPECT_EQ(verify.exitCode, 1) << verify.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    ::testing::Values(
        DamageCase{"first_byte_zeroed", [](Sample& s) { s.image[0] = 0; }},
        DamageCase{"control_byte_in_first_name", [](Sample& s) { s.image[1] = 0x01; }},
        DamageCase{"cut_after_the_first_record", [](Sample& s) { s.image.resize(6 + 20 + 3); }},
        DamageCase{"cut_in_the_data", [](Sample& s) { s.image.resize(s.headerSize + 100); }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// One cut archive, one command: the exit code and the number of lines on stderr.
struct CutCase {
    const char* label;
    bool stored;
    // Works out the cut from the sample itself, as an offset from headerSize or from the end of
    // the image, so the cut falls in the same part of the archive whatever the sample's sizes.
    std::size_t (*cutAt)(const Sample&);
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

class CutArchive : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutArchive, GetsOneMessagePerCommand) {
    const auto& c = GetParam();
    TempFolder dir;
    const Sample sample = MakeSample(c.stored);
    const std::size_t cut = c.cutAt(sample);
    // A cut at or past the end would write the whole archive, and nothing would be tested.
    // Strictly less means at least one byte is lost.
    ASSERT_LT(cut, sample.image.size());
    const auto archive = (dir / "cut.pbo").string();
    // The cast turns the size_t offset into the signed count that iterator arithmetic takes.
    WriteFile(archive, Bytes(sample.image.begin(), sample.image.begin() + static_cast<long>(cut)),
              0);
    // The args are taken by value so that cat's entry name can be changed without touching the
    // shared list.
    for (auto args : ReadingCommands(archive, dir / "out")) {
        if (args[0] == "cat")
            args[2] = "d.txt";  // the last entry, which every cut reaches
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 1) << args[0] << ": " << run.err;
        // Each cut must give a single line on stderr, never one line per entry it fails to reach.
        EXPECT_EQ(Lines(run.err), 1u) << args[0] << ": " << run.err;
    }
}

// Example: by_one_byte keeps image.size() - 1 bytes, and at_the_data keeps exactly headerSize, so
// the header is whole and every data byte is missing.
INSTANTIATE_TEST_SUITE_P(
    Offsets, CutArchive,
    ::testing::Values(
        CutCase{"in_the_first_name", false, [](const Sample&) -> std::size_t { return 3; }},
        CutCase{"in_the_second_record", false, [](const Sample&) -> std::size_t { return 30; }},
        CutCase{"in_the_end_record", false, [](const Sample& s) { return s.headerSize - 1; }},
        CutCase{"at_the_data", false, [](const Sample& s) { return s.headerSize; }},
        CutCase{"one_into_the_data", false, [](const Sample& s) { return s.headerSize + 1; }},
        CutCase{"in_the_first_block", false, [](const Sample& s) { return s.headerSize + 200; }},
        CutCase{"in_the_middle_block", false, [](const Sample& s) { return s.image.size() - 300; }},
        CutCase{"in_the_middle_checksum", false,
                [](const Sample& s) { return s.image.size() - 10; }},
        CutCase{"in_the_last_checksum", false, [](const Sample& s) { return s.image.size() - 2; }},
        CutCase{"by_one_byte", false, [](const Sample& s) { return s.image.size() - 1; }},
        CutCase{"stored_at_the_data", true, [](const Sample& s) { return s.headerSize; }},
        CutCase{"stored_in_the_first_block", true,
                [](const Sample& s) { return s.headerSize + 200; }},
        CutCase{"stored_in_the_middle_block", true,
                [](const Sample& s) { return s.headerSize + 2100; }},
        CutCase{"stored_by_one_byte", true, [](const Sample& s) { return s.image.size() - 1; }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Output to a full device: the system's reason, once, and exit 2; big enough that
// the writes fail past the C library's buffer as well as in it.
TEST(StandardOutputToAFullDevice, GivesTheReasonOnce) {
    TempFolder dir;
    // 3 << 20 is 3145728 bytes, far more than a C library output buffer holds, so writes fail
    // while the data is still being poured out.
    const Bytes big = support::corpus::Text(3 << 20, 5);
    WriteFile(dir / "src" / "a.txt", big, 0);
    WriteFile(dir / "src" / "d.txt", support::corpus::FromString("abc"), 0);
    const auto archive = (dir / "a.pbo").string();
    ASSERT_EQ(RunTool({"pack", (dir / "src").string(), archive}).exitCode, 0);
    // Writes to /dev/full always fail with "No space left on device", so this setup turns every
    // write to standard output into that error.
    RunSetup full;
    full.stdoutPath = "/dev/full";
    // The big a.txt makes the failure come up in the middle of the output. The three bytes of
    // d.txt fit in the buffer, so that failure comes up only when the buffer is flushed at the
    // end.
    const std::vector<std::vector<std::string>> commands = {
        {"cat", archive, "a.txt"},
        {"cat", archive, "d.txt"},
        {"pack", (dir / "src").string(), "-"},
        {"pack", "--plain", (dir / "src").string(), "-"}};
    for (const auto& args : commands) {
        const auto run = RunTool(args, full);
        EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
        // The whole stderr is compared, so the reason must appear once, with no second report from
        // a later flush or close.
        EXPECT_EQ(run.err, "pbo: standard output: No space left on device\n") << args[0];
    }
}

}  // namespace
}  // namespace pbo::test
