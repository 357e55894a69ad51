// A packer that fails after the archive exists removes it, puts the earlier
// archive back and says which file failed and why. The file work is replaced by
// one that fails at a chosen step.

#include <gtest/gtest.h>

#include "corpus.h"
#include "win/folder_packer.h"
#include "win/worker_file_system.h"
#include "win32/unique_handle.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
using win32::FileHandle;
namespace {

// Each value picks the one step at which the replacement file system fails; None passes every call
// to the real one.
enum class Fault {
    None,
    ReadSource,
    OpenSource,
    MapSource,
    WriteData,
    SeekHeader,
    ChangedSize,
    FlushArchive,
    CloseArchive,
    PlaceArchive,
};

// Wraps the real source file, failing the reads or the size its fault names.
class FailingInput final : public InputFile {
  public:
    FailingInput(std::unique_ptr<InputFile> real, Fault fault)
        : real_(std::move(real)), fault_(fault) {}
    std::uint64_t size() const override {
        // Reports one byte more than the file holds; the cases expect the packer to call this a
        // file changed after the folder was read.
        return real_->size() + (fault_ == Fault::ChangedSize ? 1 : 0);
    }
    bool read(std::span<std::uint8_t> into, std::size_t& got) override {
        return fault_ != Fault::ReadSource && real_->read(into, got);
    }
    ReadStatus mapRange(std::uint64_t offset, std::size_t length,
                        std::span<const std::uint8_t>& view) override {
        // ReadSource fails mapping as well as reading, so the source is unreadable whichever way
        // the packer takes it.
        if (fault_ == Fault::ReadSource)
            return ReadStatus::CannotRead;
        if (fault_ == Fault::MapSource)
            return ReadStatus::NoMemory;  // a process without the address space left
        return real_->mapRange(offset, length, view);
    }

  private:
    std::unique_ptr<InputFile> real_;
    Fault fault_;
};

// Wraps the archive being written, failing at its fault's step.
class FailingOutput final : public OutputFile {
  public:
    FailingOutput(std::unique_ptr<OutputFile> real, Fault fault)
        : real_(std::move(real)), fault_(fault) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        // The header is the first write; the data blocks come after it.
        if (fault_ == Fault::WriteData && ++writes_ > 1)
            return false;
        return real_->write(bytes);
    }
    bool seek(std::uint64_t offset) override {
        return fault_ != Fault::SeekHeader && real_->seek(offset);
    }
    bool setLastWriteTime(const FILETIME& time) override { return real_->setLastWriteTime(time); }
    // The real flush and close run before the fault is checked, so the real call is made even when
    // failure is reported, and a closed archive can still be removed afterwards.
    bool flush() override { return real_->flush() && fault_ != Fault::FlushArchive; }
    bool close() override { return real_->close() && fault_ != Fault::CloseArchive; }

  private:
    std::unique_ptr<OutputFile> real_;
    Fault fault_;
    int writes_ = 0;
};

// Wraps Win32FileSystem, handing every opened source and created archive to the failing wrappers;
// deletes always go through.
class FailingFileSystem final : public FileSystem {
  public:
    explicit FailingFileSystem(Fault fault) : fault_(fault) {}
    std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) override {
        // Fails without touching the disk, reporting CannotOpen.
        if (fault_ == Fault::OpenSource) {
            status = ReadStatus::CannotOpen;
            return nullptr;
        }
        auto file = real_.openFile(path, status);
        // A real failure is passed on unwrapped, with the status the real call set.
        if (!file)
            return nullptr;
        return std::make_unique<FailingInput>(std::move(file), fault_);
    }
    std::unique_ptr<OutputFile> createFile(const std::string& path) override {
        auto file = real_.createFile(path);
        if (!file)
            return nullptr;
        return std::make_unique<FailingOutput>(std::move(file), fault_);
    }
    bool deleteFile(const std::string& path) override { return real_.deleteFile(path); }
    bool moveFile(const std::string& from, const std::string& to, bool replace) override {
        // The last step of a pack: the finished archive takes the archive's name.
        if (fault_ == Fault::PlaceArchive && replace)
            return false;
        return real_.moveFile(from, to, replace);
    }

  private:
    Win32FileSystem real_;
    Fault fault_;
};

// One fault, the packing method, whether the message names the source file or the archive, and the
// reason line expected.
struct FailureCase {
    const char* what;
    Fault fault;
    bool compressing;
    bool namesSource;  // else the archive
    const char* reason;
};

const FailureCase kFailures[] = {
    {"unreadable source, compressing", Fault::ReadSource, true, true, "The file cannot be read."},
    {"unreadable source, plain", Fault::ReadSource, false, true, "The file cannot be read."},
    {"unopenable source", Fault::OpenSource, true, true, "The file cannot be opened."},
    {"no room to map the source", Fault::MapSource, true, true, "There is not enough memory."},
    {"full disk, compressing", Fault::WriteData, true, false,
     "The archive cannot be written (disk full?)."},
    {"full disk, plain", Fault::WriteData, false, false,
     "The archive cannot be written (disk full?)."},
    {"failed seek to the header, compressing", Fault::SeekHeader, true, false,
     "The archive cannot be written (disk full?)."},
    {"failed seek to the header, plain", Fault::SeekHeader, false, false,
     "The archive cannot be written (disk full?)."},
    {"size changed since the scan, plain", Fault::ChangedSize, false, true,
     "The file changed after the folder was read."},
    {"size changed since the scan, compressing", Fault::ChangedSize, true, true,
     "The file changed after the folder was read."},
    {"failed flush, compressing", Fault::FlushArchive, true, false,
     "The archive cannot be written (disk full?)."},
    {"failed flush, plain", Fault::FlushArchive, false, false,
     "The archive cannot be written (disk full?)."},
    {"failed close", Fault::CloseArchive, true, false,
     "The archive cannot be written (disk full?)."},
    {"archive name not taken", Fault::PlaceArchive, true, false,
     "The new archive cannot take the archive's name."},
};

class PackFailureTest : public WorkerTest, public ::testing::WithParamInterface<FailureCase> {};

// A 5000-byte source, an earlier archive holding user and an older backup holding old make up the
// state a failure must restore.
TEST_P(PackFailureTest, RemovesThePartialArchiveAndRestoresTheBackup) {
    const FailureCase& c = GetParam();
    WriteTreeFile(temp.text(), "src\\data.bin", corpus::Text(5000));
    WriteTreeFile(temp.text(), "out\\src.pbo", {'u', 's', 'e', 'r'});
    WriteTreeFile(temp.text(), "out\\src.pbo.bak", {'o', 'l', 'd'});
    const std::string src = temp.text("src");
    const std::string out = temp.text("out");
    FailingFileSystem files(c.fault);
    // The probe supplies the window, bar and label that progress and messages go to.
    const WorkerArgs args{probe.window(), src.c_str(), out.c_str(), probe.bar(), probe.label()};
    // The packer is called directly with the failing file system instead of through the library's
    // export.
    EXPECT_FALSE(PackFolderToArchive(
        args, files, c.compressing ? core::PackMethod::Compressed : core::PackMethod::Stored))
        << c.what;
    // Together with the next two checks: the earlier archive is back under its name, neither
    // backup copy is left, and the unfinished .kv~ file is gone.
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo")), (Bytes{'u', 's', 'e', 'r'})) << c.what;
    EXPECT_FALSE(PathExists(temp.text("out\\src.pbo.bak"))) << "the older backup was replaced";
    EXPECT_FALSE(PathExists(temp.text("out\\src.pbo.kv~"))) << "the unfinished archive is removed";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
    // Source faults name data.bin; archive faults name the archive's final path, not the .kv~
    // file.
    const std::string file = c.namesSource ? temp.text("src\\data.bin") : temp.text("out\\src.pbo");
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot pack file: \r\n" + file + "\r\n" + c.reason +
                                         "\r\nThe archive was not written.");
}

INSTANTIATE_TEST_SUITE_P(Faults, PackFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return CaseName(test.param.what); });

class PackFailureEndTest : public WorkerTest {};

// With no destination and no earlier archive, a failed pack must leave neither src.pbo beside the
// source folder nor a backup.
TEST_F(PackFailureEndTest, WithoutAnEarlierArchiveNothingIsLeft) {
    WriteTreeFile(temp.text(), "src\\data.bin", corpus::Text(100));
    const std::string src = temp.text("src");
    FailingFileSystem files(Fault::WriteData);
    const WorkerArgs args{probe.window(), src.c_str(), "", probe.bar(), probe.label()};
    EXPECT_FALSE(PackFolderToArchive(args, files, core::PackMethod::Compressed));
    EXPECT_FALSE(PathExists(temp.text("src.pbo")));
    EXPECT_FALSE(PathExists(temp.text("src.pbo.bak")));
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(PackFailureEndTest, ASourceFileHeldOpenFailsThroughTheRealLibrary) {
    WriteTreeFile(temp.text(), "src\\locked.bin", corpus::Text(100));
    WriteTreeFile(temp.text(), "out\\src.pbo", {'u'});
    // Share mode 0 keeps every other open out while this handle lives, so the library cannot open
    // the source.
    FileHandle lock(CreateFileA((temp.text("src\\locked.bin")).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock.valid());
    // This run uses the library's real file system.
    EXPECT_FALSE(compress(temp.text("src"), temp.text("out")));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo")), Bytes{'u'});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Cannot pack file: \r\n" + (temp.text("src\\locked.bin")) +
                  "\r\nThe file cannot be opened.\r\nThe archive was not written.");
}

}  // namespace
}  // namespace kvr::test

namespace kvr::test {
namespace {

TEST_F(PackFailureEndTest, AFileOf2GiBIsRefusedAndTheArchiveKept) {
    WriteTreeFile(temp.text(), "src\\small.txt", {'s'});
    // Created empty first so the handle below can open it with OPEN_EXISTING.
    WriteTreeFile(temp.text(), "src\\huge.bin", {});
    WriteTreeFile(temp.text(), "out\\src.pbo", {'u'});
    {
        // A sparse file: its size is set, nothing is written.
        FileHandle huge(CreateFileA((temp.text("src\\huge.bin")).c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(huge.valid());
        LARGE_INTEGER size;
        // 0x80000000 is 2,147,483,648 bytes, one more than the largest signed 32-bit value, so the
        // size fits no signed 32-bit field.
        size.QuadPart = 0x80000000LL;
        ASSERT_TRUE(SetFilePointerEx(huge.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(huge.get()));
    }
    // The plain packer refuses it, the earlier archive stays as it was and one box names the file.
    EXPECT_FALSE(packPlain(temp.text("src"), temp.text("out")));
    EXPECT_EQ(ReadFileBytes(temp.text("out\\src.pbo")), Bytes{'u'});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Cannot pack file: \r\n" + (temp.text("src\\huge.bin")) +
                  "\r\nThe file is 2 GB or larger.\r\nThe archive was not written.");
}

}  // namespace
}  // namespace kvr::test
