// The archive operand that is no regular file: a pipe or a character device is
// written to as a stream, as "-" is (never renamed to .bak, never replaced by a
// file), and a .bak name taken by a folder is refused, with nothing moved; one
// named as the archive to read or edit is refused, never waited on.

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

// An archive is read whole from a file or from standard input: a pipe named as
// one would hold the tool until a writer came (past Ctrl-C), a device gives no
// archive. Every command that reads or edits one says so, the same way.
TEST(StreamInput, APipeOrADeviceNamedAsTheArchiveIsRefused) {
    TempFolder dir;
    WriteSource(dir);
    const fs::path pipe = dir / "in.pbo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A writer of the fixture's own: a tool that opened the pipe does not wait.
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string file = (dir / "src" / "a.txt").string();
    for (const std::string& archive : {pipe.string(), std::string("/dev/null")}) {
        const std::vector<std::vector<std::string>> commands = {
            {"list", archive},
            {"unpack", archive, (dir / "out").string()},
            {"add", "--base", (dir / "src").string(), archive, file},
            {"rm", archive, "a.txt"}};
        for (const auto& args : commands) {
            const auto run = RunTool(args);
            EXPECT_EQ(run.exitCode, 2) << args[0] << " " << archive << ": " << run.err;
            EXPECT_NE(run.err.find(archive + ": is a pipe or a device, not a file"),
                      std::string::npos)
                << args[0] << ": " << run.err;
        }
    }
    close(fd);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace pbo::test
