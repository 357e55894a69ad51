// `pbo patch build` over files, below its command line: a patcher from a template
// (a hand-made patcher: no program runs here) and the author's files; every broken
// rule named with its file and the same words as the build's own check, and then no
// file written.

#include "patch/patch_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "hand_made_patcher.h"
#include "pe/pe_image.h"

namespace patch {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Missing parent folders are created first, so a fresh directory can take files/A/scripts/a.sqf.
// The stream is a temporary that is closed, and so flushed, at the end of the statement, before
// any read.
void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
// A file that cannot be opened yields an empty vector, because the failed stream gives no
// characters.
Bytes ReadBack(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own temporary directory holding a template, a two-row manifest and the file
// for each row.
class PatchBuildTest : public ::testing::Test {
  protected:
    // The template, the manifest and its files, afresh.
    void SetUp() override {
        // Removal errors are ignored, so a directory that does not exist yet is not a failure.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        Write(dir_ / "template.exe", test::ProgramWith(test::HandMadePatcherResources()));
        // The comment line is skipped, which leaves row 1 in archive A and row 2 in archive B. The
        // refusal cases below count rows from this manifest.
        Write(dir_ / "m.txt", Of("# a patch of two files\nA\tscripts\\a.sqf\nB\tmodel\\w.p3d\n"));
        // Each row's file lies at files/<archive>/<inner path>, with the backslashes of the inner
        // path becoming folders.
        Write(dir_ / "files" / "A" / "scripts" / "a.sqf", Of("hint \"a\";"));
        Write(dir_ / "files" / "B" / "model" / "w.p3d", Bytes(5000, 0x5A));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The *Name fields are the texts that messages quote. Here they are the full paths, which is
    // why the expected messages are built with Path().
    PatchBuildRequest Request() const {
        PatchBuildRequest request;
        request.manifest = dir_ / "m.txt";
        request.filesDir = dir_ / "files";
        request.templateProgram = dir_ / "template.exe";
        request.out = dir_ / "out.exe";
        request.manifestName = request.manifest.string();
        request.filesDirName = request.filesDir.string();
        request.templateName = request.templateProgram.string();
        request.outName = request.out.string();
        return request;
    }
    // Builds and writes; the message when refused, "" when written.
    std::string Build(const PatchBuildRequest& request) {
        BuildRefusal refusal;
        const auto image = BuildPatcherFromFiles(request, refusal);
        // WritePatcher runs only after building has succeeded. Either step fills the same refusal,
        // so one object serves both.
        if (image && WritePatcher(request, *image, refusal))
            return "";
        return refusal.file.empty() ? refusal.reason : refusal.file + ": " + refusal.reason;
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // The random number keeps separate test processes apart. It is fixed for each fixture object,
    // so TearDown followed by SetUp within one test reuses the same directory.
    const fs::path dir_ =
        fs::temp_directory_path() / ("patch-build-" + std::to_string(std::random_device{}()));
};

std::string ResourceText(const fs::path& path, const pe::ResourceId& type,
                         const pe::ResourceId& name) {
    const Bytes image = ReadBack(path);
    std::string error;
    const auto headers = pe::ReadImageHeaders(image, error);
    // Resources are read only from headers that parsed, and error holds whichever step failed
    // first.
    const auto resources = headers ? pe::ReadResources(*headers, error) : std::nullopt;
    if (!resources)
        return "<unreadable: " + error + ">";
    for (const pe::Resource& r : *resources)
        if (r.type == type && r.name == name)
            return std::string(r.data.begin(), r.data.end());
    return "<none>";
}

// Checks the patch written into the template, then that a second build of the same request gives
// identical bytes, then that an explicit time replaces the template's.
TEST_F(PatchBuildTest, WritesThePatchIntoTheTemplateTheSameEachTime) {
    PatchBuildRequest request = Request();
    request.caption = "My Patch";
    request.versionStep = "My 1 to 2";
    ASSERT_EQ(Build(request), "");
    const auto info = pe::ResourceId::Name("PATCHINFO");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("MANIFEST_ROWS")),
              "A\tscripts\\a.sqf\nB\tmodel\\w.p3d\n");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("ARCHIVES")), "A\nB\n");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("WINDOW_CAPTION")), "My Patch");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("VERSION_STEP")), "My 1 to 2");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("TIME")), "1797537609\n")
        << "the template's time when none is given";
    // Row 1's file becomes payload PATCH1 unchanged.
    EXPECT_EQ(
        ResourceText(request.out, pe::ResourceId::Name("RCDATA1"), pe::ResourceId::Name("PATCH1")),
        "hint \"a\";");
    // Resources outside the patch, such as the codec library, come through untouched.
    EXPECT_EQ(
        ResourceText(request.out, pe::ResourceId::Name("DLL"), pe::ResourceId::Name("KVR_EX")),
        "MZ library");
    const Bytes first = ReadBack(request.out);
    ASSERT_EQ(Build(request), "");
    EXPECT_TRUE(ReadBack(request.out) == first) << "building twice gives another file";

    // The time is given as text; the resource stores it with a newline added.
    request.time = "1800000000";
    ASSERT_EQ(Build(request), "");
    EXPECT_EQ(ResourceText(request.out, info, pe::ResourceId::Name("TIME")), "1800000000\n");
}

// The archives asked for: by default those of the template's list that rows name.
TEST_F(PatchBuildTest, AsksForTheArchivesItsRowsName) {
    // The template lists A and B. With only a B row and no archives given, A drops out of the
    // written list.
    Write(dir_ / "m.txt", Of("B\tmodel\\w.p3d\n"));
    ASSERT_EQ(Build(Request()), "");
    EXPECT_EQ(ResourceText(dir_ / "out.exe", pe::ResourceId::Name("PATCHINFO"),
                           pe::ResourceId::Name("ARCHIVES")),
              "B\n");
}

// Every broken rule: one message naming the file and the rule, and no file written.
TEST_F(PatchBuildTest, RefusesBadInputNamingTheFileAndTheRule) {
    // This is the start shared by every banner refusal; each case appends what its own file is.
    const std::string bannerRule =
        ": the banner is a 353 x 129 bitmap of 24 bits per pixel, uncompressed (.bmp); this ";
    // Each case spoils the fresh inputs through spoil, which gets the directory and the request,
    // and names the one message expected.
    const struct {
        const char* what;
        std::function<void(const fs::path&, PatchBuildRequest&)> spoil;
        std::string message;
    } cases[] = {
        {"a row without its file",
         [](const fs::path& dir, PatchBuildRequest&) {
             // Removing the second row's file makes the message name row 2 and the full path it
             // looked for.
             fs::remove(dir / "files" / "B" / "model" / "w.p3d");
         },
         Path("m.txt") + ": row 2: no file " + (dir_ / "files" / "B" / "model" / "w.p3d").string() +
             ": a patch of your own carries a file for every row (samples are made for the "
             "shipped manifest only)"},
        {"an archive missing from --archives",
         [](const fs::path&, PatchBuildRequest& r) { r.archives = "A"; },
         Path("m.txt") + ": row 2: archive 'B' is not one the patcher asks for; the archive base "
                         "names are A (without .pbo)"},
        {"an archive without rows in --archives",
         [](const fs::path&, PatchBuildRequest& r) { r.archives = "A,B,C"; },
         "--archives: archive 'C' has no row in " + Path("m.txt") +
             "; the player would be asked for it in vain"},
        {"a template that is not a program",
         [](const fs::path& dir, PatchBuildRequest&) {
             // The file begins with MZ, so the refusal concerns the missing PE header instead of
             // the MZ one.
             Write(dir / "template.exe",
                   Of("MZ, and then nothing of a program" + std::string(100, ' ')));
         },
         Path("template.exe") + ": not a patcher: not a Windows program (no PE header)"},
        {"a program without a patch",
         [](const fs::path& dir, PatchBuildRequest&) {
             // With every PATCHINFO entry gone, the missing rows are the first thing the template
             // check reports.
             auto resources = test::HandMadePatcherResources();
             pe::RemoveResources(resources, pe::ResourceId::Name("PATCHINFO"));
             Write(dir / "template.exe", test::ProgramWith(resources));
         },
         Path("template.exe") + ": not a patcher: it does not carry its patch's rows; a patch is "
                                "built from a released PboPatcher.exe"},
        {"a banner of another size",
         [](const fs::path& dir, PatchBuildRequest& r) {
             // Per the 54-byte layout BitmapFile uses, offset 14 holds the information header size
             // 40, 18 the width, 22 the height, 26 the planes and 28 the bits. Each value fits in
             // the low byte of its little-endian field, so the zeroed bytes complete it.
             Bytes bmp(54 + 100 * 100 * 3, 0);
             bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 100, bmp[22] = 100, bmp[26] = 1;
             bmp[28] = 24;
             Write(dir / "banner.bmp", bmp);
             r.banner = dir / "banner.bmp";
             r.bannerName = r.banner->string();
         },
         Path("banner.bmp") + bannerRule + "one is 100 x 100 at 24 bits"},
        {"a row that is no row",
         [](const fs::path& dir, PatchBuildRequest&) {
             Write(dir / "m.txt", Of("A scripts\\a.sqf\n"));
         },
         Path("m.txt") +
             ":1: each row is '<archive base name><TAB><inner path>', one TAB between them"},
        {"a caption beyond ASCII",
         [](const fs::path&, PatchBuildRequest& r) { r.caption = "Caf\xc3\xa9"; },
         "--caption: the text is 1 to 255 characters of plain ASCII without control characters "
         "(the patcher shows it in the system's ANSI code page)"},
        {"a time before 1980", [](const fs::path&, PatchBuildRequest& r) { r.time = "1000"; },
         "SOURCE_DATE_EPOCH=1000: the patch's time is whole seconds since 1970 UTC, from 1980 "
         "(315532800) to 2107 (its files pass through DOS time stamps)"},
    };
    // Each spoil changes the fixture's files, so they are rebuilt before every case. dir_ stays
    // the same, so the Path() strings in the messages above remain valid.
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        PatchBuildRequest request = Request();
        c.spoil(dir_, request);
        EXPECT_EQ(Build(request), c.message) << c.what;
        // Neither the output nor a temporary file named after it may remain once the build is
        // refused.
        EXPECT_FALSE(fs::exists(dir_ / "out.exe")) << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe.pbo-patch-build.tmp")) << c.what;
    }
}

// The build's own check of a manifest (tools/make-payloads.py) and this one say the
// same of every broken row.
TEST_F(PatchBuildTest, SaysWhatTheBuildsCheckSaysOfEveryBrokenRow) {
    // The template's archive list is replaced with five names, so that each manifest below is
    // checked against them.
    auto resources = test::HandMadePatcherResources();
    for (pe::Resource& r : resources)
        if (r.name == pe::ResourceId::Name("ARCHIVES"))
            r.data = Of("WRMCONFIG\nWRMKORV1\nWRMKORV2\nWRMKORV3\nWRMKORV5\n");
    Write(dir_ / "template.exe", test::ProgramWith(resources));
    // Each manifest breaks one rule. In order: an unlisted archive, an empty part, a part ending
    // in a dot, forbidden characters, two rows that differ only in case, a row with three TABs, no
    // rows, a non-ASCII row, a 174-character inner path and a file that is absent.
    const std::vector<std::string> manifests = {
        "WRMKORV4\ta.sqs\n",
        "WRMCONFIG\ta\\\\b.sqs\n",
        "WRMCONFIG\tdir.\\b.sqs\n",
        "WRMCONFIG\ta<b>.sqs\n",
        "WRMCONFIG\tx\\Y.sqs\nWRMCONFIG\tX\\y.SQS\n",
        "WRMCONFIG\tonly\tone\ttab\n",
        "# nothing\n",
        "WRMCONFIG\tok.sqs\nWRMKORV1\t\xc3\xa9.sqs\n",
        "WRMCONFIG\t" + std::string(170, 'p') + ".sqs\n",
        "WRMCONFIG\tscripts\\missing.sqs\n",
    };
    for (const std::string& manifest : manifests) {
        Write(dir_ / "m.txt", Of(manifest));
        const fs::path said = dir_ / "script.err";
        // The script's path comes from the PBO_MAKE_PAYLOADS macro by literal concatenation. The
        // arguments are single-quoted for the shell, and standard error goes to script.err.
        const std::string command = "python3 '" PBO_MAKE_PAYLOADS "' --time 1797537609 '" +
                                    Path("m.txt") + "' '" + Path("files") + "' '" + Path("gen") +
                                    "' 2>'" + said.string() + "'";
        // The script must refuse each manifest; a zero exit status fails the test at once.
        ASSERT_NE(std::system(command.c_str()), 0) << manifest;
        const Bytes text = ReadBack(said);
        std::string script(text.begin(), text.end());
        script = script.substr(script.find(": ") + 2);  // after "make-payloads.py: "
        // Trailing newlines are dropped so the script's message can be found inside the tool's
        // one-line message.
        while (!script.empty() && script.back() == '\n')
            script.pop_back();
        PatchBuildRequest request = Request();
        request.archives = "WRMCONFIG,WRMKORV1,WRMKORV2,WRMKORV3,WRMKORV5";
        // For the missing-file manifest the rows themselves are valid. Listing all five archives
        // would then raise the "has no row" refusal instead, so only WRMCONFIG is listed. rfind at
        // position 0 is a starts-with test.
        if (manifest.rfind("WRMCONFIG\tscripts", 0) == 0)
            request.archives = "WRMCONFIG";
        const std::string tool = Build(request);
        // This is a containment check, not equality, because the tool puts the manifest's path in
        // front of the shared text.
        EXPECT_NE(tool.find(script), std::string::npos)
            << manifest << "\nbuild: " << script << "\ntool:  " << tool;
    }
}

}  // namespace
}  // namespace patch
