// Damage is never reported as sound: every reading command gives exit 1 for an
// archive whose header or data area does not add up, and none reads outside the
// file.

#include <gtest/gtest.h>

#include <functional>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

// a.txt, b\c.bin and d.txt, compressed.
Bytes Sample() {
    static const Bytes a = support::corpus::Text(2000, 3), c = support::corpus::BinaryLike(1500, 4),
                       d = support::corpus::FromString("abc");
    const std::vector<core::PackItem> items = {
        {"a.txt", a, 1}, {"b\\c.bin", c, 2}, {"d.txt", d, 3}};
    return core::BuildArchive(items, core::PackMethod::Compressed);
}

struct DamageCase {
    const char* label;
    std::function<Bytes()> make;
    int exitCode;  // of list, info, verify and unpack alike
    const char* says;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class EveryReader : public ::testing::TestWithParam<DamageCase> {};

TEST_P(EveryReader, AgreesOnDamage) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto archive = (dir / "x.pbo").string();
    WriteFile(archive, c.make(), 0);
    for (const char* command : {"list", "info", "verify", "unpack"}) {
        std::vector<std::string> args = {command, archive};
        if (std::string(command) == "unpack")
            args.push_back((dir / "out").string());
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << command << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << command << ": " << run.err;
    }
}

Bytes WithTail(std::size_t tail) {
    Bytes image = Sample();
    image.insert(image.end(), tail, 0x5A);
    return image;
}

// 44 bytes: the mark at 34 to 43, but no room for the 46-byte block it announces.
Bytes MarkInShortFile() {
    Bytes image(44, 'x');
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              image.begin() + core::kProductMarkOffset);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, EveryReader,
    ::testing::Values(
        // The first name reads as empty: an end record, and everything after
        // it belongs to no entry.
        DamageCase{"first_byte_zeroed",
                   [] {
                       Bytes image = Sample();
                       image[0] = 0;
                       return image;
                   },
                   1, "after the last entry's data belong to no entry"},
        DamageCase{"cut_inside_the_data",
                   [] {
                       Bytes image = Sample();
                       image.resize(image.size() - 6);
                       return image;
                   },
                   1, "d.txt: damaged"},
        // Warned about by the commands that read the data, passed by the others.
        DamageCase{"tail_of_an_end_record", [] { return WithTail(21); }, 0, ""},
        DamageCase{"tail_longer_than_an_end_record", [] { return WithTail(22); }, 1,
                   "damaged: 22 bytes after the last entry's data"},
        DamageCase{"mark_in_a_44_byte_file", MarkInShortFile, 1, "x.pbo: "}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(Info, ShowsOnlyTheBytesOfAProductBlockCutShort) {
    TempFolder dir;
    WriteFile(dir / "x.pbo", MarkInShortFile(), 0);
    const auto run = RunTool({"info", (dir / "x.pbo").string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("44 bytes of 46"), std::string::npos) << run.out;
    // The hex rows stop at the file's last byte, 'e' of the mark.
    EXPECT_NE(run.out.find("74 61 6e 63 65\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pbo::test
