// The bad-input matrix through the pbo tool, as a script would run it: exit code
// 0, 1 or 2 and never a crash or a hang, and nothing written outside the folder
// given to "unpack".

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "bad_archives.h"
#include "temp_folder.h"
#include "tool_runner.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

constexpr int kTimedOut = 124;

class PboTool : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root_ / "sentinel");
        fs::create_directories(root_ / "cwd");
        std::ofstream(root_ / "sentinel" / "keep.txt") << "keep";
    }

    fs::path write(const Bytes& image) {
        const fs::path path = root_ / "case.pbo";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        return path;
    }

    // Runs the tool from a working folder of its own, its output dropped, bounded
    // in time; the exit code, -1 when it died of a signal, kTimedOut when it hung.
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> words = {"--quiet"};
        words.insert(words.end(), args.begin(), args.end());
        pbo::test::RunSetup setup;
        setup.workingFolder = (root_ / "cwd").string();
        setup.timeLimit = std::chrono::seconds(20);
        const pbo::test::ToolRun result = pbo::test::RunTool(words, setup);
        return result.timedOut ? kTimedOut : result.exitCode;
    }

    // Every path under the root, relative, but those inside `inside`.
    std::set<std::string> outside(const fs::path& inside) const {
        std::set<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            const fs::path p = e.path();
            const auto rel = fs::relative(p, inside);
            if (!rel.empty() && *rel.begin() != "..")
                continue;
            found.insert(fs::relative(p, root_).string());
        }
        return found;
    }

    const support::TempFolder folder_{"pbo-reliability-"};
    const fs::path root_ = folder_.path();
};

const std::set<std::string> kExpectedAround = {"case.pbo", "cwd", "out", "sentinel",
                                               "sentinel/keep.txt"};

TEST_F(PboTool, SkipsHostileNamesAndWritesTheGoodEntry) {
    for (const auto& c : HostileNameCases()) {
        SCOPED_TRACE(c.label);
        const fs::path archive = write(ArchiveWithHostileName(c.name));
        const fs::path folder = root_ / "out" / "x";
        fs::remove_all(root_ / "out");
        // The hostile entry is skipped, and an unpack that left an entry behind says
        // so in its exit code.
        EXPECT_EQ(run({"unpack", archive.string(), folder.string()}), 1);
        std::ifstream good(folder / "good" / "after.txt", std::ios::binary);
        const Bytes got((std::istreambuf_iterator<char>(good)), {});
        EXPECT_EQ(got, GoodContents());
        EXPECT_EQ(outside(folder), kExpectedAround);
        std::set<std::string> inside;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            inside.insert(fs::relative(e.path(), folder).string());
        EXPECT_EQ(inside, (std::set<std::string>{"good", "good/after.txt"}));
    }
}

// Never one dropped without a word: exit 1 and the earlier kept, or with --force
// the later wins.
TEST_F(PboTool, TheLaterOfTwoEntriesOfOneNameWinsWithForce) {
    const fs::path archive =
        write(ArchiveWithDuplicateName("same.txt", {'o', 'l', 'd'}, {'n', 'e', 'w', '!'}));
    const auto contents = [](const fs::path& file) {
        std::ifstream f(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    EXPECT_EQ(run({"unpack", archive.string(), (root_ / "out").string()}), 1);
    EXPECT_EQ(contents(root_ / "out" / "same.txt"), "old");
    ASSERT_EQ(run({"unpack", "--force", archive.string(), (root_ / "forced").string()}), 0);
    EXPECT_EQ(contents(root_ / "forced" / "same.txt"), "new!");
}

TEST_F(PboTool, EndsEveryDamagedArchiveWithACleanExitCode) {
    // kind -> exit code -> count, for verify and unpack.
    std::map<std::string, std::map<int, int>> verifyCodes, unpackCodes;
    for (const auto& a : AllDamagedArchives()) {
        SCOPED_TRACE(std::string(KindName(a.kind)) + " " + a.label);
        const fs::path archive = write(a.image);
        const fs::path folder = root_ / "out" / "x";
        fs::remove_all(root_ / "out");
        const int verify = run({"verify", archive.string()});
        const int unpack = run({"unpack", archive.string(), folder.string()});
        ++verifyCodes[KindName(a.kind)][verify];
        ++unpackCodes[KindName(a.kind)][unpack];
        EXPECT_TRUE(verify == 0 || verify == 1) << verify;
        EXPECT_TRUE(unpack >= 0 && unpack <= 2) << unpack;
        EXPECT_NE(unpack, kTimedOut);
        if (a.kind == DamageKind::Truncated) {
            EXPECT_EQ(verify, 1);
        }
        auto around = outside(folder);
        around.insert("out");  // not made when the archive is refused before writing
        EXPECT_EQ(around, kExpectedAround);
    }
    for (const auto* table : {&verifyCodes, &unpackCodes}) {
        std::printf("%s\n", table == &verifyCodes ? "pbo verify" : "pbo unpack");
        for (const auto& [kind, codes] : *table) {
            std::printf("  %-14s", kind.c_str());
            for (const auto& [code, count] : codes)
                std::printf("  exit %d: %d", code, count);
            std::printf("\n");
        }
    }
}

}  // namespace
}  // namespace reliability
