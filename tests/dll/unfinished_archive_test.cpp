// The packers write the new archive under "<archive>.kv~" and give it the
// archive's name only once it is complete; what a stopped pack left under that
// name goes at the next pack of the archive, and a file of the user's that merely
// bears the name stays.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "core/archive_reader.h"
#include "corpus.h"
#include "forwarding_output.h"
#include "win/folder_packer.h"
#include "win/unfinished_archive.h"
#include "win/worker_file_system.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
namespace {

// Keeps the first size bytes of bytes. The iterator is advanced without a check, so size must not
// exceed bytes.size(). For example, Cut(archive, header + 100) keeps the header and the 100 bytes
// after it.
Bytes Cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// Every entry of the image reads back whole, with a matching checksum.
bool IsCompleteArchive(const Bytes& image) {
    core::ArchiveReader reader(image);
    // If the reader does not accept the header, the image counts as incomplete before any entry is
    // read.
    if (reader.headerStatus() != core::HeaderStatus::Ok)
        return false;
    std::vector<std::uint8_t> contents;
    // Reads the entries in order until the reader reports none left. Any entry whose status is not
    // Ok ends the check with false.
    while (reader.hasNext()) {
        if (reader.readNext(contents).status != core::EntryStatus::Ok)
            return false;
    }
    // Reading must also stop exactly at the image's end, so bytes trailing the last entry make the
    // image count as incomplete.
    return reader.position() == image.size();
}

// One input for LooksUnfinishedByPacker: a description that becomes the test name, the file's
// starting bytes, and whether those bytes should be taken as a packer's leftover.
struct StartCase {
    const char* what;
    Bytes start;
    bool packers;
};

std::vector<StartCase> StartCases() {
    // Holds one stored and one encoded entry, so the whole-archive case carries data of both
    // kinds.
    const Bytes archive = MakeTestArchive(
        {Stored("a.txt", corpus::Text(300, 1)), Encoded("sub\\b.bin", corpus::Text(900, 2))});
    // The byte count the cases treat as the end of the header. A cut exactly there, or 100 bytes
    // past it, is still a packer's start; a cut 3 bytes before it is not.
    const std::size_t header = 6 + 20 + 10 + 20 + 21;
    // Each variant differs from the archive in one byte only, so its expected rejection rests on
    // that byte alone: offset 6 here, offset 14 for reservedSet.
    Bytes foreignMethod = archive;
    foreignMethod[6] = 'X';
    Bytes reservedSet = archive;
    reservedSet[6 + 8] = 1;
    // A zero-filled block of core::kProductBlockSize bytes with kProductMark copied in at
    // kProductMarkOffset. It is placed before a whole archive for the last case.
    Bytes product(core::kProductBlockSize, 0);
    std::copy(core::kProductMark.begin(), core::kProductMark.end(),
              product.begin() + core::kProductMarkOffset);
    // Only the first four cases expect true: nothing at all, the header alone, the header with 100
    // data bytes, and the whole archive.
    return {
        {"nothing written yet", {}, true},
        {"the header alone", Cut(archive, header), true},
        {"the header and part of the data", Cut(archive, header + 100), true},
        {"a whole archive", archive, true},
        {"a header cut short", Cut(archive, header - 3), false},
        {"a text file", corpus::Text(2000, 3), false},
        {"a record of a method no packer writes", foreignMethod, false},
        {"a record with reserved set", reservedSet, false},
        {"an archive with a product block", Concat(product, archive), false},
    };
}

class UnfinishedStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(UnfinishedStartTest, TellsAPackersLeftoverFromOtherFiles) {
    // Only the start bytes are passed, with no path, so the verdict rests on content alone.
    EXPECT_EQ(LooksUnfinishedByPacker(GetParam().start), GetParam().packers);
}

// CaseName turns each description into its test name; for example, "a text file" becomes
// a_text_file.
INSTANTIATE_TEST_SUITE_P(Starts, UnfinishedStartTest, ::testing::ValuesIn(StartCases()),
                         [](const auto& test) { return CaseName(test.param.what); });

// Notes, at every write, whether anything holds the archive's own name.
class WatchingFileSystem final : public FileSystem {
  public:
    // archive is the full path whose existence is checked at each write.
    explicit WatchingFileSystem(std::string archive) : archive_(std::move(archive)) {}
    // Reads, deletes and moves pass straight to real_ and are not recorded.
    std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) override {
        return real_.openFile(path, status);
    }
    bool deleteFile(const std::string& path) override { return real_.deleteFile(path); }
    bool moveFile(const std::string& from, const std::string& to, bool replace) override {
        return real_.moveFile(from, to, replace);
    }
    // Records every requested path, even when the real creation then fails. It wraps the file so
    // that its writes are counted.
    std::unique_ptr<OutputFile> createFile(const std::string& path) override {
        created.push_back(path);
        auto file = real_.createFile(path);
        if (!file)
            return nullptr;
        return std::make_unique<WatchedOutput>(std::move(file), *this);
    }

    // Paths in the order createFile was called. The tests expect exactly one.
    std::vector<std::string> created;
    int writes = 0;
    // A count of zero means no write happened while anything held the archive's name.
    int writesWhileNameTaken = 0;

  private:
    class WatchedOutput final : public ForwardingOutput {
      public:
        WatchedOutput(std::unique_ptr<OutputFile> real, WatchingFileSystem& owner)
            : ForwardingOutput(std::move(real)), owner_(owner) {}
        bool write(std::span<const std::uint8_t> bytes) override {
            ++owner_.writes;
            // PathExists gives a bool, so each write that finds the name taken adds one. The check
            // is made before the bytes are forwarded.
            owner_.writesWhileNameTaken += PathExists(owner_.archive_);
            return ForwardingOutput::write(bytes);
        }

      private:
        // A WatchedOutput must not outlive the file system that made it.
        WatchingFileSystem& owner_;
    };

    // Does the actual work on disk for every call.
    Win32FileSystem real_;
    std::string archive_;
};

struct PackerCase {
    const char* what;
    core::PackMethod method;
};

// Sets up a src folder of two files and an existing out\src.pbo holding userArchive, so each pack
// must displace an archive of the user's.
class UnfinishedNameTest : public WorkerTest, public ::testing::WithParamInterface<PackerCase> {
  protected:
    void SetUp() override {
        WorkerTest::SetUp();
        WriteTreeFile(temp.text(), "src\\a.txt", corpus::Text(40'000, 4));
        WriteTreeFile(temp.text(), "src\\sub\\b.bin", corpus::Mixed(30'000, 5));
        WriteTreeFile(temp.text(), "out\\src.pbo", userArchive);
    }
    bool pack(FileSystem& files) {
        const std::string src = temp.text("src");
        const std::string out = temp.text("out");
        // Calls the packer directly with the given FileSystem rather than through the library
        // export, so a WatchingFileSystem can observe it.
        const WorkerArgs args{probe.window(), src.c_str(), out.c_str(), probe.bar(), probe.label()};
        return PackFolderToArchive(args, files, GetParam().method);
    }
    std::string archive() const { return temp.text("out\\src.pbo"); }
    // The name the packers write to until the archive is complete.
    std::string unfinished() const { return temp.text("out\\src.pbo.kv~"); }

    // A one-entry archive the tests expect to find, byte for byte, in ".bak" after each pack.
    const Bytes userArchive = MakeTestArchive({Stored("user.txt", {'u', 's', 'e', 'r'})});
};

TEST_P(UnfinishedNameTest, TheArchiveNameIsFreeUntilTheNewArchiveIsComplete) {
    WatchingFileSystem files(archive());
    ASSERT_TRUE(pack(files));
    // Exactly one file is created, and it has the unfinished name, never the archive's own name.
    EXPECT_EQ(files.created, std::vector<std::string>{unfinished()});
    // Requires at least two writes, so the zero below is checked across more than one write.
    EXPECT_GE(files.writes, 2);
    EXPECT_EQ(files.writesWhileNameTaken, 0);
    EXPECT_TRUE(IsCompleteArchive(ReadFileBytes(archive())));
    EXPECT_EQ(ReadFileBytes(archive() + ".bak"), userArchive);
    // After a successful pack the unfinished name is gone, because that file became the archive.
    EXPECT_FALSE(PathExists(unfinished()));
}

TEST_P(UnfinishedNameTest, WhatAStoppedPackLeftIsRemovedByTheNextPack) {
    // A stopped pack leaves no archive, the user's in ".bak", and its unfinished file.
    ASSERT_TRUE(MoveFileA(archive().c_str(), (archive() + ".bak").c_str()));
    const Bytes earlier = MakeTestArchive({Stored("x.bin", corpus::Mixed(5000, 6))});
    // Two leftovers: an empty file, and an archive missing its last 1000 bytes that still has its
    // header and part of its data.
    for (const Bytes& left : {Bytes{}, Cut(earlier, earlier.size() - 1000)}) {
        // Identifies the failing leftover by its size.
        SCOPED_TRACE(left.size());
        // Removes the archive made by the previous pass, so each pass starts from a stopped pack's
        // state. The result is ignored because on the first pass no archive exists.
        DeleteFileA(archive().c_str());
        WriteFileBytes(unfinished(), left);
        Win32FileSystem files;
        ASSERT_TRUE(pack(files));
        EXPECT_FALSE(PathExists(unfinished()));
        EXPECT_TRUE(IsCompleteArchive(ReadFileBytes(archive())));
        // No archive exists when this pack starts, so the user's ".bak" stays as it was.
        EXPECT_EQ(ReadFileBytes(archive() + ".bak"), userArchive);
    }
}

TEST_P(UnfinishedNameTest, AFileOfTheUsersUnderThatNameIsKept) {
    // Text whose start the packers do not take as theirs, so the pack must leave this file alone.
    const Bytes notes = corpus::Text(700, 7);
    WriteFileBytes(unfinished(), notes);
    WatchingFileSystem files(archive());
    ASSERT_TRUE(pack(files));
    EXPECT_EQ(ReadFileBytes(unfinished()), notes);
    ASSERT_EQ(files.created.size(), 1u);
    // The pack writes under a different name instead.
    EXPECT_NE(files.created[0], unfinished());
    EXPECT_EQ(files.writesWhileNameTaken, 0);
    // That other name must be gone once the archive is in place.
    EXPECT_FALSE(PathExists(files.created[0])) << "the fresh name became the archive";
    EXPECT_TRUE(IsCompleteArchive(ReadFileBytes(archive())));
    EXPECT_EQ(ReadFileBytes(archive() + ".bak"), userArchive);
}

// Runs each name test once with each pack method.
INSTANTIATE_TEST_SUITE_P(BothPackers, UnfinishedNameTest,
                         ::testing::Values(PackerCase{"compressing", core::PackMethod::Compressed},
                                           PackerCase{"plain", core::PackMethod::Stored}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace kvr::test
