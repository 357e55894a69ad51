// pbo patch build as a user runs it, over a hand-made patcher (no program runs
// here): the new patcher written, the same twice; a broken rule named with its file,
// exit 2 and no file written. The rules and their words are patch/'s and tested
// there, against the build's own check.

#include <gtest/gtest.h>

#include "corpus.h"
#include "hand_made_patcher.h"
#include "pe/pe_image.h"
#include "pe/resource_tree.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

// One modification time for every file the fixture writes.
constexpr std::int32_t kStamp = 1300000000;

// Each test gets a fresh TempFolder holding a template patcher (ProgramWith over
// HandMadePatcherResources), a two-row manifest and one file per row under files/<archive>/<inner
// path>.
class PatchBuildCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_ / "template.exe",
                  patch::test::ProgramWith(patch::test::HandMadePatcherResources()), kStamp);
        // Each row is archive base name, TAB, inner path with "\"; the files below mirror those
        // paths under files/.
        WriteFile(dir_ / "m.txt", FromString("A\tscripts\\a.sqf\nB\tmodel\\w.p3d\n"), kStamp);
        WriteFile(dir_ / "files" / "A" / "scripts" / "a.sqf", FromString("hint 1;"), kStamp);
        WriteFile(dir_ / "files" / "B" / "model" / "w.p3d", support::corpus::Random(3000, 7),
                  kStamp);
    }
    // Options go between "patch build" and the four operands, which always follow in this order:
    // manifest, files folder, template, output.
    ToolRun Build(std::vector<std::string> args) {
        args.insert(args.begin(), {"patch", "build"});
        for (const char* operand : {"m.txt", "files", "template.exe", "out.exe"})
            args.push_back((dir_ / operand).string());
        return RunTool(args);
    }
    TempFolder dir_;
};

TEST_F(PatchBuildCommandTest, WritesTheNewPatcherTheSameEachTime) {
    const ToolRun run = Build({"--caption", "My Patch", "--archives", "B,A"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes first = ReadFile(dir_ / "out.exe");
    std::string error;
    const auto headers = pe::ReadImageHeaders(first, error);
    // If the headers can't be read, resource reading is skipped and error keeps the first reason
    // for the assert.
    const auto resources = headers ? pe::ReadResources(*headers, error) : std::nullopt;
    ASSERT_TRUE(resources) << error;
    std::string archives, caption;
    for (const pe::Resource& r : *resources) {
        const std::string text(r.data.begin(), r.data.end());
        if (r.name == pe::ResourceId::Name("ARCHIVES"))
            archives = text;
        if (r.name == pe::ResourceId::Name("WINDOW_CAPTION"))
            caption = text;
    }
    // "--archives B,A" keeps the given order and writes one name per line, each ending in "\n".
    EXPECT_EQ(archives, "B\nA\n");
    EXPECT_EQ(caption, "My Patch");
    ASSERT_EQ(Build({"--caption", "My Patch", "--archives", "B,A"}).exitCode, 0);
    // Compared with == so a failure reports the message instead of dumping the whole image.
    EXPECT_TRUE(ReadFile(dir_ / "out.exe") == first) << "building twice gives another file";
}

// The patch's time: --mtime in any of pack's forms, else SOURCE_DATE_EPOCH, else
// the template's; one out of a patch's range is refused naming how it was given.
TEST_F(PatchBuildCommandTest, TakesItsTimeFromMtimeElseSourceDateEpoch) {
    // Gives the TIME resource's text, or an empty string if there is none; an unreadable image
    // fails the expectation and loops over an empty vector.
    const auto patchTime = [&] {
        std::string error;
        const Bytes image = ReadFile(dir_ / "out.exe");
        const auto headers = pe::ReadImageHeaders(image, error);
        const auto resources = headers ? pe::ReadResources(*headers, error) : std::nullopt;
        EXPECT_TRUE(resources) << error;
        for (const pe::Resource& r : resources ? *resources : std::vector<pe::Resource>{})
            if (r.name == pe::ResourceId::Name("TIME"))
                return std::string(r.data.begin(), r.data.end());
        return std::string();
    };
    // The second case gives both sources, and --mtime must win over SOURCE_DATE_EPOCH.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> env;
        const char* time;
    } cases[] = {
        {{"--mtime", "2020-01-01"}, {}, "1577836800\n"},
        {{"--mtime", "@1400000000"}, {"SOURCE_DATE_EPOCH=1500000000"}, "1400000000\n"},
        {{}, {"SOURCE_DATE_EPOCH=1500000000"}, "1500000000\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"patch", "build"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        for (const char* operand : {"m.txt", "files", "template.exe", "out.exe"})
            args.push_back((dir_ / operand).string());
        RunSetup setup;
        setup.env = c.env;
        const ToolRun run = RunTool(args, setup);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(patchTime(), c.time);
    }
    // Removed first, so the check after the refused build shows that it wrote nothing.
    fs::remove(dir_ / "out.exe");
    const ToolRun early = Build({"--mtime", "1975-01-01"});
    EXPECT_EQ(early.exitCode, 2);
    // The message names the option and the value as given.
    EXPECT_NE(early.err.find("pbo: --mtime 1975-01-01: the patch's time is whole seconds"),
              std::string::npos)
        << early.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    // patch make refuses --mtime as belonging to patch build, with exit 2.
    const ToolRun make = RunTool(
        {"patch", "make", "--mtime", "2020-01-01", dir_.path().string(), dir_.path().string()});
    EXPECT_EQ(make.exitCode, 2);
    EXPECT_NE(make.err.find("--mtime are patch build's"), std::string::npos) << make.err;
}

TEST_F(PatchBuildCommandTest, RefusesABrokenRuleNamingTheFileAndWritesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"an archive missing from --archives",
         {"--archives", "A"},
         "pbo: " + (dir_ / "m.txt").string() +
             ": row 2: archive 'B' is not one the patcher "
             "asks for; the archive base names are A"},
        {"a banner that is no bitmap",
         {"--banner", (dir_ / "m.txt").string()},
         "pbo: " + (dir_ / "m.txt").string() + ": the banner is a 353 x 129 bitmap"},
        {"a template that is not a patcher", {"--caption", "x"}, ""},
    };
    for (const auto& c : cases) {
        // The case with no message overwrites template.exe with 200 "z" bytes; it is last in the
        // array, so the earlier cases still use the real template.
        if (c.message.empty())
            WriteFile(dir_ / "template.exe", FromString(std::string(200, 'z')), kStamp);
        const ToolRun run = Build(c.options);
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.err;
        if (!c.message.empty()) {
            // rfind(message, 0) == 0 means stderr starts with the message.
            EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.what << ": " << run.err;
        } else {
            EXPECT_NE(run.err.find("template.exe: not a patcher: "), std::string::npos) << run.err;
        }
        EXPECT_FALSE(fs::exists(dir_ / "out.exe")) << c.what;
    }
}

}  // namespace
}  // namespace pbo::test
