// The extractor streams each entry from the archive to its file in pieces: entries
// larger than a piece come out whole, and an archive that cannot be read on, or a
// file that cannot be written, ends the extraction silently, with no half-written
// entry left where a complete one is expected. The file work is replaced by one
// that fails at a chosen byte.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "core/archive_format.h"
#include "corpus.h"
#include "forwarding_output.h"
#include "win/archive_extractor.h"
#include "win/archive_input.h"
#include "win/worker_file_system.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace corpus = support::corpus;
namespace {

enum class Fault { None, ReadArchive, WriteFile };

// Fails the archive's reads, or the unpacked files' writes, once `after` bytes have
// gone through.
class FailingFileSystem final : public FileSystem {
  public:
    FailingFileSystem(Fault fault, std::uint64_t after) : fault_(fault), after_(after) {}

    std::unique_ptr<InputFile> openFile(const std::string& path, ReadStatus& status) override {
        auto file = real_.openFile(path, status);
        if (!file || fault_ != Fault::ReadArchive)
            return file;
        return std::make_unique<Input>(std::move(file), after_);
    }
    std::unique_ptr<OutputFile> createFile(const std::string& path) override {
        auto file = real_.createFile(path);
        if (!file || fault_ != Fault::WriteFile)
            return file;
        return std::make_unique<Output>(std::move(file), written_, after_);
    }
    bool deleteFile(const std::string& path) override { return real_.deleteFile(path); }
    bool moveFile(const std::string& from, const std::string& to, bool replace) override {
        return real_.moveFile(from, to, replace);
    }

  private:
    class Input final : public InputFile {
      public:
        Input(std::unique_ptr<InputFile> real, std::uint64_t after)
            : real_(std::move(real)), left_(after) {}
        std::uint64_t size() const override { return real_->size(); }
        bool read(std::span<std::uint8_t> into, std::size_t& got) override {
            if (left_ == 0)
                return false;
            if (into.size() > left_)
                into = into.first(static_cast<std::size_t>(left_));
            if (!real_->read(into, got))
                return false;
            left_ -= got;
            return true;
        }
        ReadStatus mapRange(std::uint64_t offset, std::size_t length,
                            std::span<const std::uint8_t>& view) override {
            return real_->mapRange(offset, length, view);
        }

      private:
        std::unique_ptr<InputFile> real_;
        std::uint64_t left_;
    };

    class Output final : public ForwardingOutput {
      public:
        Output(std::unique_ptr<OutputFile> real, std::uint64_t& written, std::uint64_t after)
            : ForwardingOutput(std::move(real)), written_(written), after_(after) {}
        bool write(std::span<const std::uint8_t> bytes) override {
            written_ += bytes.size();
            return written_ <= after_ && ForwardingOutput::write(bytes);
        }

      private:
        std::uint64_t& written_;  // over all files
        std::uint64_t after_;
    };

    Win32FileSystem real_;
    Fault fault_;
    std::uint64_t after_;
    std::uint64_t written_ = 0;
};

class ExtractFaultTest : public WorkerTest {
  protected:
    // Three entries, the last two several read pieces long, compressed and stored.
    void SetUp() override {
        WorkerTest::SetUp();
        WriteFileBytes(temp.text("a.pbo"),
                       MakeTestArchive({Stored("small.txt", {'s'}), Encoded("text.txt", text),
                                        Stored("mixed.bin", mixed)}));
    }
    bool extract(FileSystem& files) {
        const std::string archive = temp.text("a.pbo");
        const std::string destination = temp.text();
        const WorkerArgs args{probe.window(), archive.c_str(), destination.c_str(), probe.bar(),
                              probe.label()};
        return ExtractArchive(args, files);
    }

    // Contents of several pieces each, one entry compressed and one stored.
    const Bytes text = corpus::BinaryLike(3 * ArchiveInput::kPiece + 12'345, 3);
    const Bytes mixed = corpus::Mixed(2 * ArchiveInput::kPiece + 777, 4);
};

TEST_F(ExtractFaultTest, EntriesLongerThanAPieceComeOutWhole) {
    FailingFileSystem files(Fault::None, 0);
    ASSERT_TRUE(extract(files));
    EXPECT_EQ(ReadFileBytes(temp.text("a\\small.txt")), Bytes{'s'});
    EXPECT_EQ(ReadFileBytes(temp.text("a\\text.txt")), text);
    EXPECT_EQ(ReadFileBytes(temp.text("a\\mixed.bin")), mixed);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_FALSE(probe.texts().empty());
    EXPECT_EQ(probe.texts().back(), "100 %");
    EXPECT_EQ(probe.barPosition(), 1000);
}

struct FaultCase {
    const char* what;
    const char* entry;  // the entry in whose block the archive stops being readable
};

const FaultCase kFaults[] = {
    {"archive unreadable inside a compressed entry", "text.txt"},
    {"archive unreadable inside a stored entry", "mixed.bin"},
};

class ExtractFaultCaseTest : public ExtractFaultTest,
                             public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExtractFaultCaseTest, EndsSilentlyWithoutTheBrokenEntry) {
    // Reads fail from the middle of the entry's block on, a piece or more into it.
    const Bytes image = ReadFileBytes(temp.text("a.pbo"));
    core::Header header;
    ASSERT_EQ(core::ParseHeader(image, header), core::HeaderStatus::Ok);
    std::uint64_t at = header.dataStart;
    for (const core::EntryRecord& entry : header.entries) {
        if (entry.name == GetParam().entry) {
            at += static_cast<std::uint64_t>(entry.dataSize) / 2;
            break;
        }
        at += static_cast<std::uint64_t>(entry.dataSize);
    }
    FailingFileSystem files(Fault::ReadArchive, at);
    EXPECT_FALSE(extract(files));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ReadFileBytes(temp.text("a\\small.txt")), Bytes{'s'}) << "earlier entries stay";
    EXPECT_FALSE(PathExists(temp.text("a\\" + std::string(GetParam().entry))));
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractFaultCaseTest, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return CaseName(test.param.what); });

TEST_F(ExtractFaultTest, AFullDiskEndsTheExtraction) {
    FailingFileSystem files(Fault::WriteFile, 2 * ArchiveInput::kPiece);
    EXPECT_FALSE(extract(files));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(PathExists(temp.text("a\\mixed.bin"))) << "nothing after the failed entry";
}

}  // namespace
}  // namespace kvr::test
