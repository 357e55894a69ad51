#pragma once

// The file work of the workers goes through this interface, so that tests can
// replace it with one that fails at a chosen step (a full disk, an unreadable
// source file) without touching the real disk's state.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvr {

enum class ReadStatus {
    Ok,
    CannotOpen,
    CannotRead,
    TooLarge,  // over kLargestEntrySize: no size field of the format can hold it
    NoMemory,
};

// A file open for writing at a current position.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual bool seek(std::uint64_t offset) = 0;
    virtual bool seekToEnd() = 0;
    // Asks the system to put everything written so far on the disk itself.
    virtual bool flush() = 0;
    // Closes the file; false when the system reports that the data did not land.
    virtual bool close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // The whole file, opened for reading while others may read but not write it.
    virtual ReadStatus readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) = 0;
    // Creates the file afresh (an existing one is truncated) for reading and writing;
    // null when it cannot be created.
    virtual std::unique_ptr<OutputFile> createFile(const std::string& path) = 0;
};

// The real thing, over CreateFileA / ReadFile / WriteFile.
class Win32FileSystem final : public FileSystem {
  public:
    ReadStatus readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) override;
    std::unique_ptr<OutputFile> createFile(const std::string& path) override;
};

}  // namespace kvr
