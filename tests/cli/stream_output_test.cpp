// The archive operand that is no regular file: a pipe or a character device is
// written to as a stream, as "-" is (never renamed to .bak, never replaced by a
// file), and a .bak name taken by a folder is refused, with nothing moved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;
using support::corpus::FromString;

void WriteSource(const TempFolder& dir) {
    WriteFile(dir / "src" / "a.txt", FromString("alpha"), 1120737600);
    WriteFile(dir / "src" / "b" / "c.sqf", FromString("charlie"), 1120737600);
}

Bytes PackedToFile(const TempFolder& dir) {
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "file.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadFile(dir / "file.pbo");
}

// Everything waiting in the pipe `fd` (opened without blocking).
Bytes Drain(int fd) {
    Bytes bytes;
    std::uint8_t piece[4096];
    for (;;) {
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got <= 0)
            return bytes;
        bytes.insert(bytes.end(), piece, piece + got);
    }
}

TEST(StreamOutput, APipeIsWrittenToAndStaysAPipe) {
    TempFolder dir;
    WriteSource(dir);
    const Bytes expected = PackedToFile(dir);
    const fs::path pipe = dir / "out.pbo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading and writing, the pipe has a reader that never blocks the
    // tool; the archive is small enough to wait in the pipe's buffer.
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const auto run = RunTool({"pack", (dir / "src").string(), pipe.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Drain(fd), expected);
    close(fd);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_FALSE(fs::exists(dir / "out.pbo.bak"));
}

TEST(StreamOutput, ACharacterDeviceIsWrittenToAndStaysWhereItIs) {
    TempFolder dir;
    WriteSource(dir);
    const fs::path device = dir / "null";
    // A null device of the fixture's own where the system allows one; else the
    // system's, which a tool that moved it aside could move only as root.
    fs::path target = device;
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        if (geteuid() == 0)
            GTEST_SKIP() << "no device node can be made here";
        target = "/dev/null";
    }
    const auto run = RunTool({"pack", (dir / "src").string(), target.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(target)));
    EXPECT_FALSE(fs::exists(target.string() + ".bak"));
}

TEST(StreamOutput, ABackupNameTakenByAFolderIsRefused) {
    TempFolder dir;
    WriteSource(dir);
    const Bytes first = PackedToFile(dir);
    WriteFile(dir / "file.pbo.bak" / "keep.txt", FromString("keep"), 0);
    WriteFile(dir / "src" / "new.txt", FromString("new"), 0);
    const auto run = RunTool({"pack", (dir / "src").string(), (dir / "file.pbo").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("file.pbo.bak: is a folder"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "file.pbo"), first);
    EXPECT_EQ(ReadFile(dir / "file.pbo.bak" / "keep.txt"), FromString("keep"));
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"file.pbo", "file.pbo.bak/keep.txt", "src/a.txt",
                                        "src/b/c.sqf", "src/new.txt"}));
}

}  // namespace
}  // namespace pbo::test
