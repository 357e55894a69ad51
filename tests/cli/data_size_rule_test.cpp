// One rule for an entry whose data size field does not match its block (a
// compressed block that, expanded, ends elsewhere than the field says): its
// contents may be whole, but every reader that places blocks by that field, the
// library among them, loses its place after it. Every command that reads the
// blocks calls it damaged (exit 1), and so do list and info, which read the
// blocks when the sizes do not place the last one at the file's end.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "core/little_endian.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

const Bytes kA = support::corpus::Text(1500, 1);
const Bytes kB = support::corpus::Text(2000, 2);
const Bytes kC = support::corpus::Text(1200, 3);

// Compressed a.txt, b.txt, c.txt, b's data size field `delta` off its block.
Bytes WithWrongSize(int delta) {
    Bytes image = BuildArchive(
        std::vector<core::PackItem>{{"a.txt", kA, 0}, {"b.txt", kB, 0}, {"c.txt", kC, 0}},
        core::PackMethod::Compressed);
    core::Header header;
    EXPECT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    const std::size_t at = core::DataSizeFieldOffsets(header.entries)[1];
    core::StoreU32Le(image.data() + at,
                     static_cast<std::uint32_t>(header.entries[1].dataSize + delta));
    return image;
}

TEST(WrongDataSize, IsDamageInEveryCommandThatReadsTheBlocks) {
    for (const int delta : {-1, 1, -40}) {
        SCOPED_TRACE("data size off by " + std::to_string(delta));
        TempFolder dir;
        const fs::path archive = dir / "a.pbo";
        const Bytes image = WithWrongSize(delta);
        WriteFile(archive, image, 0);
        const std::string damage = "b.txt: damaged: data size field says";

        const auto verify = RunTool({"verify", archive.string()});
        EXPECT_EQ(verify.exitCode, 1);
        EXPECT_NE(verify.err.find(damage), std::string::npos) << verify.err;
        EXPECT_EQ(verify.out, "3 entries, 4700 bytes, 1 damaged\n");

        // list and info read the blocks when the sizes do not place the last one
        // at the file's end, and name the entry whose field is wrong.
        for (const char* command : {"list", "info"}) {
            const auto run = RunTool({command, archive.string()});
            EXPECT_EQ(run.exitCode, 1) << command << ": " << run.err;
            EXPECT_NE(run.err.find(damage), std::string::npos) << command << ": " << run.err;
        }

        const auto unpack = RunTool({"unpack", archive.string(), (dir / "out").string()});
        EXPECT_EQ(unpack.exitCode, 1) << unpack.err;
        EXPECT_NE(unpack.err.find(damage), std::string::npos) << unpack.err;
        EXPECT_NE(unpack.err.find("not written"), std::string::npos) << unpack.err;
        EXPECT_EQ(FilesUnder(dir / "out"), (std::vector<std::string>{"a.txt", "c.txt"}));
        EXPECT_EQ(ReadFile(dir / "out" / "c.txt"), kC);

        const auto kept = RunTool(
            {"unpack", "--keep-damaged", archive.string(), (dir / "kept").string(), "b.txt"});
        EXPECT_EQ(kept.exitCode, 1) << kept.err;
        EXPECT_EQ(ReadFile(dir / "kept" / "b.txt.damaged"), kB);

        const auto diff = RunTool({"diff", archive.string(), archive.string()});
        EXPECT_EQ(diff.exitCode, 1);
        EXPECT_NE(diff.err.find(damage), std::string::npos) << diff.err;
        EXPECT_EQ(diff.out, "");

        const auto cat = RunTool({"cat", archive.string(), "b.txt"});
        EXPECT_EQ(cat.exitCode, 1);
        EXPECT_NE(cat.err.find(damage), std::string::npos) << cat.err;
        EXPECT_EQ(cat.out, "");

        for (const std::vector<std::string>& edit :
             {std::vector<std::string>{"rm", archive.string(), "a.txt"},
              std::vector<std::string>{"add", "--as", "d.txt", archive.string(),
                                       (dir / "out" / "a.txt").string()}}) {
            const auto run = RunTool(edit);
            EXPECT_EQ(run.exitCode, 1) << edit[0];
            EXPECT_NE(run.err.find(damage), std::string::npos) << edit[0] << ": " << run.err;
            EXPECT_EQ(ReadFile(archive), image) << edit[0];
        }
    }
}

}  // namespace
}  // namespace pbo::test
