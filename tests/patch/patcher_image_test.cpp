// A patcher as the template of another, over a hand-made program: what makes it a
// patcher, the new patch's resources replacing the old ones and nothing else, and
// the banner's rule.

#include "patch/patcher_image.h"

#include <gtest/gtest.h>

#include "hand_made_patcher.h"
#include "pe/pe_image.h"
#include "pe/resource_section.h"

namespace patch {
namespace {

using pe::Resource;
using pe::ResourceId;
using test::HandMadePatcherResources;
using test::ProgramWith;

Bytes Of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A failed read is recorded by EXPECT_TRUE but still returns an empty list, so the later checks
// fail without stopping the test.
std::vector<Resource> ResourcesOf(const Bytes& image) {
    std::string error;
    const auto headers = pe::ReadImageHeaders(image, error);
    const auto resources = headers ? pe::ReadResources(*headers, error) : std::nullopt;
    EXPECT_TRUE(resources) << error;
    return resources ? *resources : std::vector<Resource>{};
}

std::string TextOf(const std::vector<Resource>& resources, const ResourceId& type,
                   const ResourceId& name) {
    for (const Resource& r : resources)
        if (r.type == type && r.name == name)
            return std::string(r.data.begin(), r.data.end());
    return "<none>";
}

// The archive list and the time come from the template's PATCHINFO texts.
TEST(PatcherImageTest, ReadsTheTemplatesPatch) {
    std::string error;
    const auto from = ReadPatcherTemplate(ProgramWith(HandMadePatcherResources()), "t.exe", error);
    ASSERT_TRUE(from) << error;
    EXPECT_EQ(from->archives, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(from->time, 1797537609);
}

TEST(PatcherImageTest, ReplacesThePatchAndKeepsEverythingElse) {
    const Bytes image = ProgramWith(HandMadePatcherResources());
    std::string error;
    const auto from = ReadPatcherTemplate(image, "t.exe", error);
    ASSERT_TRUE(from) << error;
    NewPatch patch;
    // One row in a new archive C, with its payload, list, time, version step and credits. No
    // caption or banner is given, so the template's should remain.
    patch.rows = {{"C", "new.sqf"}};
    patch.payloads = {Of("new payload")};
    patch.archives = {"C"};
    patch.time = 1800000000;
    patch.versionStep = "C 1 to 2";
    patch.credits = Of("my credits");
    const auto built = BuildPatcher(image, *from, patch, error);
    ASSERT_TRUE(built) << error;

    const auto resources = ResourcesOf(*built);
    const auto info = ResourceId::Name("PATCHINFO");
    EXPECT_EQ(TextOf(resources, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH1")),
              "new payload");
    // With one new row, the template's second payload is removed.
    EXPECT_EQ(TextOf(resources, ResourceId::Name("RCDATA1"), ResourceId::Name("PATCH2")), "<none>")
        << "a payload of the template's beyond the new rows stays";
    EXPECT_EQ(TextOf(resources, info, ResourceId::Name("MANIFEST_ROWS")), "C\tnew.sqf\n");
    EXPECT_EQ(TextOf(resources, info, ResourceId::Name("ARCHIVES")), "C\n");
    EXPECT_EQ(TextOf(resources, info, ResourceId::Name("TIME")), "1800000000\n");
    EXPECT_EQ(TextOf(resources, info, ResourceId::Name("VERSION_STEP")), "C 1 to 2");
    // The caption was not set, so the template's caption stays.
    EXPECT_EQ(TextOf(resources, info, ResourceId::Name("WINDOW_CAPTION")), "Old Patch");
    EXPECT_EQ(TextOf(resources, ResourceId::Name("BINRES"), ResourceId::Number(3)), "my credits");
    EXPECT_EQ(TextOf(resources, ResourceId::Number(2), ResourceId::Number(104)), "old banner");
    EXPECT_EQ(TextOf(resources, ResourceId::Name("DLL"), ResourceId::Name("KVR_EX")), "MZ library");
    EXPECT_EQ(TextOf(resources, ResourceId::Number(14), ResourceId::Name("MAINICON")), "icons");
    // Eleven resources, less PATCH2, plus the new VERSION_STEP, gives eleven again.
    EXPECT_EQ(resources.size(), HandMadePatcherResources().size() - 1 + 1);

    // Building again from the same inputs must give the same bytes.
    const auto again = BuildPatcher(image, *from, patch, error);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *built) << "building twice gives another program";
}

TEST(PatcherImageTest, ProgramsWithoutAPatchAreNoTemplates) {
    const struct {
        const char* what;
        ResourceId type, name;
        const char* error;
    } cases[] = {
        {"no rows", ResourceId::Name("PATCHINFO"), ResourceId::Name("MANIFEST_ROWS"),
         "t.exe: not a patcher: it does not carry its patch's rows"},
        {"no library", ResourceId::Name("DLL"), ResourceId::Name("KVR_EX"),
         "t.exe: not a patcher: it does not carry the codec library"},
        {"no main window", ResourceId::Number(5), ResourceId::Name("MAIN_WINDOW"),
         "t.exe: not a patcher: it does not carry the main window"},
    };
    // Each case removes one resource the template check needs. Only the start of the message is
    // compared, since more text may follow it.
    for (const auto& c : cases) {
        auto resources = HandMadePatcherResources();
        pe::RemoveResources(resources, c.type, c.name);
        std::string error;
        EXPECT_FALSE(ReadPatcherTemplate(ProgramWith(resources), "t.exe", error)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    // Text that does not start like a program fails at the first header check, and the message is
    // prefixed with the given file name.
    EXPECT_FALSE(ReadPatcherTemplate(Of("plain text, no program"), "notes.txt", error));
    EXPECT_EQ(error, "notes.txt: not a patcher: not a Windows program (no MZ header)");
}

// A bitmap file: the 14-byte file header, a 40-byte information header, the pixels.
Bytes BitmapFile(std::int32_t width, std::int32_t height, std::uint16_t bits,
                 std::uint32_t compression = 0) {
    // Rows are padded to 4 bytes: for 353 pixels at 24 bits, 1059 bytes round up to 1060, and 129
    // rows give 136740 bytes of pixels. A negative height marks a top-down bitmap, so its size is
    // used.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    const std::size_t pixels = stride * static_cast<std::size_t>(height < 0 ? -height : height);
    Bytes file(54 + pixels, 0x7E);
    // Writes value little-endian over width_ bytes starting at at.
    const auto put = [&](std::size_t at, std::uint32_t value, int width_) {
        for (int i = 0; i < width_; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // Offset 2 holds the file size and offset 10 the pixel offset 54. Offset 30 holds the
    // compression, where 0 is uncompressed.
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    return file;
}

TEST(BannerTest, TakesA353By129BitmapOf24BitsAsItsResourceForm) {
    const Bytes file = BitmapFile(353, 129, 24);
    std::string error;
    const auto banner = BannerFromBitmapFile(file, "b.bmp", error);
    ASSERT_TRUE(banner) << error;
    // The banner's resource form is the file without its 14-byte file header.
    EXPECT_EQ(*banner, Bytes(file.begin() + 14, file.end()));
    EXPECT_TRUE(BannerFromBitmapFile(BitmapFile(353, -129, 24), "b.bmp", error)) << "top-down";
}

TEST(BannerTest, RefusesAnyOtherNamingTheFileTheRuleAndWhatItIs) {
    const std::string rule =
        "b.bmp: the banner is a 353 x 129 bitmap of 24 bits per pixel, uncompressed (.bmp); this ";
    Bytes cut = BitmapFile(353, 129, 24);
    // The file is one byte short of its last row of pixels.
    cut.resize(cut.size() - 1);
    const struct {
        const char* what;
        Bytes file;
        std::string error;
    } cases[] = {
        {"other size", BitmapFile(352, 129, 24), rule + "one is 352 x 129 at 24 bits"},
        {"other height", BitmapFile(353, 130, 24), rule + "one is 353 x 130 at 24 bits"},
        {"32 bits", BitmapFile(353, 129, 32), rule + "one is 353 x 129 at 32 bits"},
        {"compressed", BitmapFile(353, 129, 24, 1),
         rule + "one is 353 x 129 at 24 bits, compressed"},
        {"cut short", cut, rule + "one ends before its pixels do"},
        {"a PNG", Of("\x89PNG\r\n\x1a\n and more than fifty-four bytes of something else entirely"),
         rule + "is not a bitmap file"},
    };
    // Each file breaks one part of the rule, and the message states what it is instead.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(BannerFromBitmapFile(c.file, "b.bmp", error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(WindowTextTest, TakesPlainAsciiOfOneTo255Characters) {
    std::string error;
    // Spaces, digits and dots are plain ASCII and pass.
    EXPECT_TRUE(CheckWindowText("Wolfram Ridge Mod 1.08 to 1.09", "--version-step", error));
    // Empty text, 256 characters, a TAB control character and bytes above 0x7F are each refused.
    // Only the start of the message is compared.
    for (const std::string& bad : {std::string(), std::string(256, 'a'), std::string("tab\there"),
                                   std::string("caf\xc3\xa9")}) {
        EXPECT_FALSE(CheckWindowText(bad, "--caption", error)) << bad;
        EXPECT_EQ(error.rfind("--caption: the text is 1 to 255 characters", 0), 0u);
    }
}

}  // namespace
}  // namespace patch
