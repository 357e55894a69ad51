/*
 * Parameterized tests for PayloadsAlreadyInPlace, which compares a payload group folder under
 * extract with the same archive's folder under unpack. Each case writes both trees into a fresh
 * TempFolder and expects a result. Separate tests cover a missing group and a comparison that must
 * reach a large file's last byte.
 */
#include "app/payload_match.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <utility>
#include <vector>

#include "text_files.h"

namespace {

using patcher::PayloadsAlreadyInPlace;

using Files = std::vector<std::pair<std::string, std::string>>;

// Files are given as relative path and content pairs; extra unpacked files not among the payloads
// do not affect the result.
struct MatchCase {
    const char* what;
    Files payloads;  // under extract\WRMKORV1
    Files unpacked;  // under unpack\WRMKORV1
    bool alreadyInPlace;
};

// A group is in place only if every payload exists with identical bytes and the group has at least
// one file.
const MatchCase kCases[] = {
    {"every payload present with the same bytes",
     {{"config.cpp", "patched"}, {"data\\new.paa", "texture"}},
     {{"config.cpp", "patched"}, {"data\\new.paa", "texture"}, {"model\\kept.p3d", "model"}},
     true},
    {"a payload differs in one byte",
     {{"config.cpp", "patched"}, {"data\\new.paa", "texture"}},
     {{"config.cpp", "patched"}, {"data\\new.paa", "texturE"}},
     false},
    {"a payload differs in length",
     {{"config.cpp", "patched"}},
     {{"config.cpp", "patched, and longer"}},
     false},
    {"a payload is missing",
     {{"config.cpp", "patched"}, {"data\\new.paa", "texture"}},
     {{"config.cpp", "patched"}},
     false},
    {"a folder stands where a payload goes",
     {{"data", "a file here"}},
     {{"data\\inner.paa", "x"}},
     false},
    {"empty payloads present and empty", {{"empty.txt", ""}}, {{"empty.txt", ""}}, true},
    {"a payload group without files", {}, {{"config.cpp", "x"}}, false},
};

class PayloadMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PayloadMatchTest, ComparesTheGroupWithTheUnpackedArchive) {
    const MatchCase& c = GetParam();
    TempFolder tree;
    // A second group sits beside the tested one, so the comparison must stay inside the folder it
    // is given.
    WriteTextFile(tree, "extract\\WRMKORV2\\other.txt", "another group");
    for (const auto& [path, content] : c.payloads)
        WriteTextFile(tree, "extract\\WRMKORV1\\" + path, content);
    for (const auto& [path, content] : c.unpacked)
        WriteTextFile(tree, "unpack\\WRMKORV1\\" + path, content);
    // Ensures the group folder exists even with no payloads, so the empty-group case checks an
    // existing empty folder.
    CreateDirectoryA(tree.text("extract\\WRMKORV1").c_str(), nullptr);
    EXPECT_EQ(PayloadsAlreadyInPlace(tree.text("extract\\WRMKORV1"), tree.text("unpack\\WRMKORV1")),
              c.alreadyInPlace);
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadMatchTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) {
                             std::string name;
                             for (const char* p = test.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// With no extract folder at all, the group counts as not in place.
TEST(PayloadMatch, AGroupThatIsNotThereIsNotInPlace) {
    TempFolder tree;
    WriteTextFile(tree, "unpack\\WRMKORV1\\config.cpp", "x");
    EXPECT_FALSE(
        PayloadsAlreadyInPlace(tree.text("extract\\WRMKORV1"), tree.text("unpack\\WRMKORV1")));
}

TEST(PayloadMatch, ALargePayloadIsComparedToItsLastByte) {
    TempFolder tree;
    // The two files differ only in their final byte, so a match means the whole 300,000 bytes were
    // compared.
    std::string big(300'000, 'p');
    WriteTextFile(tree, "extract\\WRMKORV1\\big.bin", big);
    WriteTextFile(tree, "unpack\\WRMKORV1\\big.bin", big);
    EXPECT_TRUE(
        PayloadsAlreadyInPlace(tree.text("extract\\WRMKORV1"), tree.text("unpack\\WRMKORV1")));
    big.back() = 'q';
    WriteTextFile(tree, "unpack\\WRMKORV1\\big.bin", big);
    EXPECT_FALSE(
        PayloadsAlreadyInPlace(tree.text("extract\\WRMKORV1"), tree.text("unpack\\WRMKORV1")));
}

}  // namespace
