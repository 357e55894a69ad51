// Reproducible archives: --mtime and SOURCE_DATE_EPOCH hold every file time to the
// time given, as reproducible builds clamp them, so that two checkouts of one tree
// (other file times, files written in another order) pack into the same bytes;
// the accepted forms of TIME, and what is refused with the reason.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

constexpr std::int32_t kCommitTime = 1600000000;  // 2020-09-13 12:26:40 UTC

struct TreeFile {
    const char* name;
    Bytes contents;
};

const std::vector<TreeFile>& Tree() {
    static const std::vector<TreeFile> files = {
        {"config.cpp", FromString("class CfgPatches {};")},
        {"scripts/init.sqf", support::corpus::Text(5000, 3)},
        {"scripts/a.sqf", FromString("hint 1;")},
        {"b/z.txt", FromString("z")},
        {"B.txt", FromString("upper")},
        {"data/noise.bin", support::corpus::Random(3000, 9)},
        {".pbo-product-block", Bytes{}},
    };
    return files;
}

// A checkout of the tree, with a product block: its files written one by one
// (backwards when `reversed`), a second apart from `firstTime`.
void Checkout(const fs::path& root, bool reversed, std::int32_t firstTime) {
    std::vector<TreeFile> files = Tree();
    if (reversed)
        std::reverse(files.begin(), files.end());
    std::int32_t time = firstTime;
    for (const TreeFile& f : files) {
        Bytes contents = f.contents;
        if (std::string_view(f.name) == ".pbo-product-block") {
            contents.assign(core::kProductBlockSize, 0);
            std::copy(core::kProductMark.begin(), core::kProductMark.end(),
                      contents.begin() + core::kProductMarkOffset);
        }
        WriteFile(root / f.name, contents, time++);
    }
}

std::vector<core::EntryRecord> Entries(const fs::path& archive) {
    core::Header header;
    EXPECT_EQ(core::ParseHeader(ReadFile(archive), header), core::HeaderStatus::Ok) << archive;
    return header.entries;
}

RunSetup WithEnvironment(std::vector<std::string> env) {
    RunSetup setup;
    setup.env = std::move(env);
    return setup;
}

TEST(ReproduciblePack, TwoCheckoutsPackTheSameBytes) {
    const struct {
        const char* label;
        std::vector<std::string> options;
        std::vector<std::string> env;
    } cases[] = {
        {"SOURCE_DATE_EPOCH", {}, {"SOURCE_DATE_EPOCH=" + std::to_string(kCommitTime)}},
        {"--mtime", {"--mtime", "2020-09-13T12:26:40"}, {}},
        {"--mtime over SOURCE_DATE_EPOCH", {"--mtime=@1600000000"}, {"SOURCE_DATE_EPOCH=5"}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        Checkout(dir / "one", false, kCommitTime + 100);
        Checkout(dir / "two", true, kCommitTime + 90000);
        for (const char* tree : {"one", "two"}) {
            std::vector<std::string> args = {"pack", "--quiet", "--jobs",
                                             tree[0] == 'o' ? "1" : "3"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back((dir / tree).string());
            args.push_back((dir / tree).string() + ".pbo");
            const auto run = RunTool(args, WithEnvironment(c.env));
            ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
        }
        EXPECT_TRUE(ReadFile(dir / "one.pbo") == ReadFile(dir / "two.pbo")) << c.label;
        for (const auto& e : Entries(dir / "one.pbo"))
            EXPECT_EQ(e.timeStamp, kCommitTime) << c.label << ": " << e.name;
    }
}

// Entries are in byte order of their names whatever order the files were written
// in ("B.txt" before "b\z.txt", folders where their names sort).
TEST(ReproduciblePack, EntryOrderIsTheNamesByteOrder) {
    TempFolder dir;
    Checkout(dir / "tree", true, kCommitTime);
    ASSERT_EQ(
        RunTool({"pack", "--quiet", (dir / "tree").string(), (dir / "t.pbo").string()}).exitCode,
        0);
    std::vector<std::string> names;
    for (const auto& e : Entries(dir / "t.pbo"))
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "b\\z.txt", "config.cpp", "data\\noise.bin",
                                               "scripts\\a.sqf", "scripts\\init.sqf"}));
}

// Later times are held to the time given; earlier ones stay as they are.
TEST(ReproduciblePack, HoldsOnlyLaterTimes) {
    TempFolder dir;
    WriteFile(dir / "m" / "old.txt", FromString("old"), 1000000000);
    WriteFile(dir / "m" / "new.txt", FromString("new"), 1700000000);
    const auto run = RunTool({"pack", "--quiet", "--mtime", "2020-01-01", (dir / "m").string(),
                              (dir / "m.pbo").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto entries = Entries(dir / "m.pbo");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "new.txt");
    EXPECT_EQ(entries[0].timeStamp, 1577836800);
    EXPECT_EQ(entries[1].name, "old.txt");
    EXPECT_EQ(entries[1].timeStamp, 1000000000);
}

TEST(ReproduciblePack, TakesEachFormOfTime) {
    const struct {
        const char* text;
        std::int32_t stamp;
    } cases[] = {
        {"1000000000", 1000000000},
        {"@1000000000", 1000000000},
        {"0", 0},
        {"2001-09-09", 999993600},
        {"2001-09-09T01:46:40", 1000000000},
        {"2001-09-09 01:46:40", 1000000000},
        {"2001-09-09T01:46:40Z", 1000000000},
        {"2000-02-29", 951782400},
        {"2030-01-01", 1700000000},  // later than the file: its own time stays
    };
    TempFolder dir;
    WriteFile(dir / "m" / "a.txt", FromString("a"), 1700000000);
    for (const auto& c : cases) {
        const auto run = RunTool({"pack", "--quiet", "--no-backup", "--mtime", c.text,
                                  (dir / "m").string(), (dir / "m.pbo").string()});
        ASSERT_EQ(run.exitCode, 0) << c.text << ": " << run.err;
        EXPECT_EQ(Entries(dir / "m.pbo").at(0).timeStamp, c.stamp) << c.text;
    }
}

TEST(ReproduciblePack, RefusesATimeItCannotReadAndWritesNothing) {
    TempFolder dir;
    WriteFile(dir / "m" / "a.txt", FromString("a"), 1700000000);
    for (const char* text :
         {"", "yesterday", "2001-13-01", "2001-02-29", "2001-09-09T24:00:00", "2001-09-09T12:00",
          "2001-9-9", "1969-12-31", "-5", "@", "@-5", "1e9", "1000000000.5", " 1000000000",
          "10000-01-01", "99999999999999", "2001-09-09X"}) {
        const auto run =
            RunTool({"pack", "--mtime", text, (dir / "m").string(), (dir / "m.pbo").string()});
        EXPECT_EQ(run.exitCode, 2) << text;
        EXPECT_NE(run.err.find("--mtime needs seconds since 1970"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string("not \"") + text + "\""), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "m.pbo")) << text;
    }
}

// SOURCE_DATE_EPOCH is whole seconds in digits, as reproducible builds define it;
// anything else is refused by every command that writes times, and ignored by
// those that do not.
TEST(ReproduciblePack, RefusesAMalformedSourceDateEpoch) {
    TempFolder dir;
    WriteFile(dir / "m" / "a.txt", FromString("a"), 1700000000);
    ASSERT_EQ(
        RunTool({"pack", "--quiet", (dir / "m").string(), (dir / "keep.pbo").string()}).exitCode,
        0);
    const Bytes kept = ReadFile(dir / "keep.pbo");
    for (const char* value :
         {"abc", "-1", "1.5", " 1600000000", "@1600000000", "2020-09-13", "1600000000\n"}) {
        const RunSetup env = WithEnvironment({std::string("SOURCE_DATE_EPOCH=") + value});
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"pack", (dir / "m").string(), (dir / "m.pbo").string()},
              std::vector<std::string>{"add", (dir / "keep.pbo").string(),
                                       (dir / "m" / "a.txt").string(), "--as", "b.txt"}}) {
            const auto run = RunTool(args, env);
            EXPECT_EQ(run.exitCode, 2) << args[0] << " " << value;
            EXPECT_NE(run.err.find(std::string("SOURCE_DATE_EPOCH=") + value +
                                   " is not a time: it must be whole seconds since 1970"),
                      std::string::npos)
                << run.err;
        }
        EXPECT_FALSE(fs::exists(dir / "m.pbo")) << value;
        EXPECT_TRUE(ReadFile(dir / "keep.pbo") == kept) << value;
        const auto list = RunTool({"list", (dir / "keep.pbo").string()}, env);
        EXPECT_EQ(list.exitCode, 0) << list.err;
    }
    // Set but empty is unset, as reproducible builds take it.
    const auto run = RunTool({"pack", "--quiet", (dir / "m").string(), (dir / "m.pbo").string()},
                             WithEnvironment({"SOURCE_DATE_EPOCH="}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Entries(dir / "m.pbo").at(0).timeStamp, 1700000000);
}

// add holds the times of the files it puts in; the entries it keeps are copied
// as they stand.
TEST(ReproduciblePack, AddHoldsTheTimesOfWhatItAdds) {
    TempFolder dir;
    WriteFile(dir / "m" / "a.txt", FromString("a"), 1700000000);
    ASSERT_EQ(RunTool({"pack", "--quiet", (dir / "m").string(), (dir / "m.pbo").string()}).exitCode,
              0);
    WriteFile(dir / "m" / "b.txt", FromString("b"), 1700000000);
    WriteFile(dir / "m" / "c.txt", FromString("c"), 1700000000);
    RunSetup setup = WithEnvironment({"SOURCE_DATE_EPOCH=1600000000"});
    setup.workingFolder = (dir / "m").string();
    ASSERT_EQ(RunTool({"add", "--quiet", (dir / "m.pbo").string(), "b.txt"}, setup).exitCode, 0);
    ASSERT_EQ(
        RunTool({"add", "--quiet", "--mtime", "@1500000000", (dir / "m.pbo").string(), "c.txt"},
                setup)
            .exitCode,
        0);
    const auto entries = Entries(dir / "m.pbo");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].timeStamp, 1700000000);
    EXPECT_EQ(entries[1].timeStamp, 1600000000);
    EXPECT_EQ(entries[2].timeStamp, 1500000000);
}

}  // namespace
}  // namespace pbo::test
