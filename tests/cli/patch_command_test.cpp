// pbo patch build and pbo patch make, run as a user runs them: a patcher from a
// template (a hand-made patcher: no program runs here) and the author's files, the
// build's rules with its own messages, nothing written on a broken one; and a patch
// made from two versions of an add-on's archives or their unpacked folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corpus.h"
#include "hand_made_patcher.h"
#include "patch_text.h"
#include "pe_image.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

// One modification time for every file the fixtures write.
constexpr std::int32_t kStamp = 1300000000;

// SetUp writes the template, a manifest whose first line is a "#" comment, and one file per row;
// RefusesBadInputNamingTheFileAndTheRule calls SetUp again to undo each case's changes.
class PatchBuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_ / "template.exe",
                  patch::test::ProgramWith(patch::test::HandMadePatcherResources()), kStamp);
        WriteManifest("# a patch of two files\nA\tscripts\\a.sqf\nB\tmodel\\w.p3d\n");
        WriteFile(dir_ / "files" / "A" / "scripts" / "a.sqf", FromString("hint \"a\";"), kStamp);
        WriteFile(dir_ / "files" / "B" / "model" / "w.p3d", support::corpus::Random(5000, 7), kStamp);
    }
    // Overwrites m.txt, for cases that need other rows.
    void WriteManifest(const std::string& text) {
        WriteFile(dir_ / "m.txt", FromString(text), kStamp);
    }
    // Options go between "patch build" and the four operands, which always follow in the same
    // order.
    ToolRun Build(std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"patch", "build"};
        args.insert(args.end(), options.begin(), options.end());
        for (const char* operand : {"m.txt", "files", "template.exe", "out.exe"})
            args.push_back((dir_ / operand).string());
        return RunTool(args);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    TempFolder dir_;
};

// The resources of the patcher at `path`, by type and name.
std::string ResourceText(const fs::path& path, const pe::ResourceId& type,
                         const pe::ResourceId& name) {
    const Bytes image = ReadFile(path);
    std::string error;
    const auto headers = pe::ReadImageHeaders(image, error);
    const auto resources = headers ? pe::ReadResources(*headers, error) : std::nullopt;
    if (!resources)
        return "<unreadable: " + error + ">";
    for (const pe::Resource& r : *resources)
        if (r.type == type && r.name == name)
            return std::string(r.data.begin(), r.data.end());
    return "<none>";
}

TEST_F(PatchBuildTest, WritesThePatchIntoTheTemplateTheSameEachTime) {
    const ToolRun run = Build({"--caption", "My Patch", "--version-step", "My 1 to 2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto info = pe::ResourceId::Name("PATCHINFO");
    const fs::path out = dir_ / "out.exe";
    // The manifest's comment line is not carried into MANIFEST_ROWS; only the two rows are.
    EXPECT_EQ(ResourceText(out, info, pe::ResourceId::Name("MANIFEST_ROWS")),
              "A\tscripts\\a.sqf\nB\tmodel\\w.p3d\n");
    EXPECT_EQ(ResourceText(out, info, pe::ResourceId::Name("ARCHIVES")), "A\nB\n");
    EXPECT_EQ(ResourceText(out, info, pe::ResourceId::Name("WINDOW_CAPTION")), "My Patch");
    EXPECT_EQ(ResourceText(out, info, pe::ResourceId::Name("VERSION_STEP")), "My 1 to 2");
    // With no --mtime and no SOURCE_DATE_EPOCH, the time comes from the template.
    EXPECT_EQ(ResourceText(out, info, pe::ResourceId::Name("TIME")), "1797537609\n")
        << "the template's time without SOURCE_DATE_EPOCH";
    // The file of the first row is embedded as PATCH1 of type RCDATA1, and the template's DLL
    // resource is kept.
    EXPECT_EQ(ResourceText(out, pe::ResourceId::Name("RCDATA1"), pe::ResourceId::Name("PATCH1")),
              "hint \"a\";");
    EXPECT_EQ(ResourceText(out, pe::ResourceId::Name("DLL"), pe::ResourceId::Name("KVR_EX")),
              "MZ library");
    const Bytes first = ReadFile(out);
    ASSERT_EQ(Build({"--caption", "My Patch", "--version-step", "My 1 to 2"}).exitCode, 0);
    EXPECT_TRUE(ReadFile(out) == first) << "building twice gives another file";
}

// The archives asked for: by default those of the template's list that rows name.
TEST_F(PatchBuildTest, AsksForTheArchivesItsRowsName) {
    // The manifest names only B, so by default only B is asked for.
    WriteManifest("B\tmodel\\w.p3d\n");
    ASSERT_EQ(Build().exitCode, 0);
    EXPECT_EQ(ResourceText(dir_ / "out.exe", pe::ResourceId::Name("PATCHINFO"),
                           pe::ResourceId::Name("ARCHIVES")),
              "B\n");
}

// Every broken rule: one message naming the file and the rule, exit 2, no OUT.
TEST_F(PatchBuildTest, RefusesBadInputNamingTheFileAndTheRule) {
    const struct {
        const char* what;
        std::function<void(PatchBuildTest&)> spoil;
        std::vector<std::string> options;
        // spoil changes the fixture's files before the build; options go before the operands.
        std::string message;  // what stderr starts with, after "pbo: "
    } cases[] = {
        {"a row without its file",
         [](PatchBuildTest& t) { fs::remove(t.dir_ / "files" / "B" / "model" / "w.p3d"); },
         {},
         Path("m.txt") + ": row 2: no file " + (dir_ / "files" / "B" / "model" / "w.p3d").string() +
             ": a patch of your own carries a file for every row"},
        {"an archive missing from --archives", [](PatchBuildTest&) {}, {"--archives", "A"},
         Path("m.txt") + ": row 2: archive 'B' is not one the patcher asks for; the archive base "
                         "names are A (without .pbo)"},
        {"an archive without rows in --archives", [](PatchBuildTest&) {}, {"--archives", "A,B,C"},
         "--archives: archive 'C' has no row in " + Path("m.txt")},
        {"a template that is not a patcher",
         [](PatchBuildTest& t) {
             WriteFile(t.dir_ / "template.exe", FromString("MZ, and then nothing"), kStamp);
         },
         {},
         Path("template.exe") + ": not a patcher: not a Windows program (no PE header)"},
        {"a program without a patch",
         [](PatchBuildTest& t) {
             auto resources = patch::test::HandMadePatcherResources();
             resources.erase(resources.begin() + 2);  // MANIFEST_ROWS
             WriteFile(t.dir_ / "template.exe", patch::test::ProgramWith(resources), kStamp);
         },
         {},
         Path("template.exe") + ": not a patcher: it does not carry its patch's rows"},
        {"a banner of another size",
         [](PatchBuildTest& t) {
             // A bitmap of 54 header bytes plus 100 x 100 pixels at 3 bytes each (rows of 300
             // bytes need no padding); the set bytes are the BMP signature, info header size 40,
             // width and height 100, 1 plane and 24 bits per pixel.
             Bytes bmp(54 + 100 * 100 * 3, 0);
             bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 100, bmp[22] = 100, bmp[26] = 1,
             bmp[28] = 24;
             WriteFile(t.dir_ / "banner.bmp", bmp, kStamp);
         },
         {"--banner", "BANNER"},
         Path("banner.bmp") + ": the banner is a 353 x 129 bitmap of 24 bits per pixel, "
                              "uncompressed (.bmp); this one is 100 x 100 at 24 bits"},
        {"a row that is no row",
         [](PatchBuildTest& t) { t.WriteManifest("A scripts\\a.sqf\n"); },
         {},
         Path("m.txt") + ":1: each row is '<archive base name><TAB><inner path>', one TAB "
                         "between them"},
        {"a caption beyond ASCII", [](PatchBuildTest&) {}, {"--caption", "Caf\xc3\xa9"},
         "--caption: the text is 1 to 255 characters of plain ASCII"},
    };
    for (const auto& c : cases) {
        // gtest has already run SetUp once; running it again restores the template, manifest and
        // files that an earlier case changed, and out.exe is removed so only this run's output is
        // checked.
        SetUp();
        fs::remove(dir_ / "out.exe");
        c.spoil(*this);
        std::vector<std::string> options = c.options;
        // The option "BANNER" is swapped for the full path of banner.bmp.
        for (std::string& option : options)
            if (option == "BANNER")
                option = Path("banner.bmp");
        const ToolRun run = Build(options);
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.rfind("pbo: " + c.message, 0), 0u) << c.what << ": " << run.err;
        // Exactly one newline: one message, one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe")) << c.what;
        // A refused build leaves neither the output nor out.exe.tmp.
        EXPECT_FALSE(fs::exists(dir_ / "out.exe.tmp")) << c.what;
    }
}

// The build's own check of a manifest (tools/make-payloads.py) and the tool's say
// the same of every broken row.
TEST_F(PatchBuildTest, SaysWhatTheBuildsCheckSaysOfEveryBrokenRow) {
    // Among them: an archive (WRMKORV4) missing from the ARCHIVES list set below, a doubled "\",
    // two paths that differ only in case, a row with extra tabs, and a manifest with no rows.
    const char* manifests[] = {
        "WRMKORV4\ta.sqs\n",
        "WRMCONFIG\ta\\\\b.sqs\n",
        "WRMCONFIG\tdir.\\b.sqs\n",
        "WRMCONFIG\ta<b>.sqs\n",
        "WRMCONFIG\tx\\Y.sqs\nWRMCONFIG\tX\\y.SQS\n",
        "WRMCONFIG\tonly\tone\ttab\n",
        "# nothing\n",
    };
    // 170 characters plus ".sqs" gives a 174-character inner path.
    const std::string longPath = std::string(170, 'p') + ".sqs";
    std::vector<std::string> all(std::begin(manifests), std::end(manifests));
    all.push_back("WRMCONFIG\t" + longPath + "\n");
    // The shipped patcher's archives, as the build knows them.
    auto resources = patch::test::HandMadePatcherResources();
    // The template's ARCHIVES resource is replaced with these five names, which --archives below
    // also gives, so each failure comes from the row itself.
    for (auto& r : resources)
        if (r.name == pe::ResourceId::Name("ARCHIVES"))
            r.data = FromString("WRMCONFIG\nWRMKORV1\nWRMKORV2\nWRMKORV3\nWRMKORV5\n");
    WriteFile(dir_ / "template.exe", patch::test::ProgramWith(resources), kStamp);
    for (const std::string& manifest : all) {
        WriteManifest(manifest);
        const ToolRun tool = Build({"--archives", "WRMCONFIG,WRMKORV1,WRMKORV2,WRMKORV3,WRMKORV5"});
        const fs::path said = dir_ / "script.err";
        // PBO_MAKE_PAYLOADS is a string literal pasted in by concatenation; each path is wrapped
        // in single quotes for the shell, and the script's stderr goes to script.err.
        const std::string command = "python3 '" PBO_MAKE_PAYLOADS "' --time 1797537609 '" +
                                    Path("m.txt") + "' '" + Path("files") + "' '" + Path("gen") +
                                    "' 2>'" + said.string() + "'";
        // The script must fail on every broken manifest; a zero exit means it accepted one.
        ASSERT_NE(std::system(command.c_str()), 0) << manifest;
        const Bytes text = ReadFile(said);
        std::string script(text.begin(), text.end());
        // Everything up to the first ": " is the script's own prefix; once that and any trailing
        // newlines are removed, the tool's stderr must contain the rest.
        script = script.substr(script.find(": ") + 2);  // after "make-payloads.py: "
        while (!script.empty() && script.back() == '\n')
            script.pop_back();
        EXPECT_NE(tool.err.find(script), std::string::npos)
            << manifest << "\nbuild: " << script << "\ntool:  " << tool.err;
    }
}

// Two versions of an add-on: archive A changed (one entry changed, one added, one
// removed), archive B the same but unpacked on the NEW side, archive C only in NEW.
class PatchMakeTest : public ::testing::Test {
  protected:
    // Order matters: both old archives are packed before the folder a is changed, and the new A is
    // packed after.
    void SetUp() override {
        WriteFile(dir_ / "a" / "config.cpp", support::corpus::Text(3000, 1), kStamp);
        WriteFile(dir_ / "a" / "scripts" / "init.sqs", support::corpus::Text(900, 2), kStamp);
        WriteFile(dir_ / "a" / "scripts" / "gone.sqs", FromString("exit"), kStamp);
        WriteFile(dir_ / "a" / "data" / "same.bin", support::corpus::Random(2000, 3), kStamp);
        WriteFile(dir_ / "b" / "b.txt", FromString("unchanged"), kStamp);
        Pack("a", "old/A.pbo");
        Pack("b", "old/B.pbo");
        WriteFile(dir_ / "a" / "scripts" / "init.sqs", support::corpus::Text(950, 9), kStamp + 5);
        WriteFile(dir_ / "a" / "scripts" / "new.sqf", FromString("hint 1;"), kStamp);
        // Packed again with the other method and another time: not a change of content.
        WriteFile(dir_ / "a" / "data" / "same.bin", support::corpus::Random(2000, 3), kStamp + 99);
        fs::remove(dir_ / "a" / "scripts" / "gone.sqs");
        // The new A is stored plainly while the old one used --auto, so a changed method alone
        // must not count as a change.
        Pack("a", "new/A.pbo", "--plain");
        // On the NEW side B is a folder whose content matches the old B.pbo.
        WriteFile(dir_ / "new" / "B" / "b.txt", FromString("unchanged"), kStamp);
        WriteFile(dir_ / "c" / "c.txt", FromString("new archive"), kStamp);
        Pack("c", "new/C.pbo");
    }
    // --no-backup and --quiet are passed on every pack; the method defaults to --auto.
    void Pack(const char* folder, const char* archive, const char* method = "--auto") {
        fs::create_directories((dir_ / archive).parent_path());
        const ToolRun run = RunTool({"--quiet", "pack", method, "--no-backup",
                                     (dir_ / folder).string(), (dir_ / archive).string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Old and new folders come first, then any extra options.
    ToolRun Make(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"patch", "make", (dir_ / "old").string(),
                                         (dir_ / "new").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args);
    }
    TempFolder dir_;
};

TEST_F(PatchMakeTest, RowsForWhatWasAddedOrChangedAndTheRemovedNamed) {
    const ToolRun run = Make({"--out", (dir_ / "patch").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The removed entry is reported on stdout with a "- " prefix and gets no row.
    EXPECT_NE(run.out.find("- A.pbo: scripts\\gone.sqs"), std::string::npos) << run.out;
    const Bytes manifest = ReadFile(dir_ / "patch" / "manifest.txt");
    // Only the changed init.sqs and the added new.sqf get rows: same.bin differs only in time and
    // method, and B is unchanged.
    EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
              "A\tscripts\\init.sqs\nA\tscripts\\new.sqf\n");
    EXPECT_EQ(FilesUnder(dir_ / "patch" / "files"),
              (std::vector<std::string>{"A/scripts/init.sqs", "A/scripts/new.sqf"}));
    // The carried file holds the NEW content.
    EXPECT_TRUE(ReadFile(dir_ / "patch" / "files" / "A" / "scripts" / "init.sqs") ==
                support::corpus::Text(950, 9));
    // C.pbo has no OLD counterpart and is only reported on stderr, while the run still exits 0.
    EXPECT_NE(run.err.find("C.pbo: no archive of that name"), std::string::npos) << run.err;
}

TEST_F(PatchMakeTest, WritesOnlyIntoANewOrEmptyFolder) {
    WriteFile(dir_ / "patch" / "mine.txt", FromString("keep"), kStamp);
    const ToolRun run = Make({"--out", (dir_ / "patch").string()});
    // A folder that already holds a file is refused with exit 2, and mine.txt is the only file
    // left under it.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not empty"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(dir_ / "patch"), (std::vector<std::string>{"mine.txt"}));
}

TEST_F(PatchMakeTest, NothingChangedIsNoPatch) {
    fs::remove_all(dir_ / "new");
    fs::create_directories(dir_ / "new");
    fs::copy(dir_ / "old" / "A.pbo", dir_ / "new" / "A.pbo");
    const ToolRun run = Make({"--out", (dir_ / "patch").string()});
    // With no change, the exit code is 1, not the error code 2, and no output folder is created.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("nothing to patch"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "patch"));
}

}  // namespace
}  // namespace pbo::test
