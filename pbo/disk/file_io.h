#pragma once

// Whole-file reads and a file written in pieces. Every failure comes back as the
// system's reason ("No space left on device"); the caller names the file, by the
// name the user knows.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "disk/system_error.h"

namespace pbo {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& reason);

// A file read from its start in pieces; closed when it goes out of scope.
class FileReader {
  public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool open(const std::filesystem::path& path, std::string& reason);
    // Fills `piece` from the file: `got` is fewer bytes only at its end, 0 there.
    bool read(std::span<std::uint8_t> piece, std::size_t& got, std::string& reason);

  private:
    std::FILE* file_ = nullptr;
};

// A file created afresh and written from its start; closed when it goes out of
// scope. Write errors that the system reports only at the end surface in close().
class FileWriter {
  public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool create(const std::filesystem::path& path, std::string& reason);
    bool write(std::span<const std::uint8_t> bytes, std::string& reason);
    bool rewind(std::string& reason);
    bool close(std::string& reason);
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* stream() const { return file_; }

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// Whether `path` is a pipe or a character device (Linux: a FIFO or a device node;
// Windows: "NUL", "CON", a named pipe), written to as a stream, never replaced.
bool IsStreamFile(const std::filesystem::path& path);

// A pipe or a device written as a stream: opened as it is (never created, moved or
// truncated as a file is), closed when it goes out of scope.
class StreamWriter {
  public:
    StreamWriter() = default;
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    bool open(const std::filesystem::path& path, std::string& reason);
    std::FILE* stream() const { return file_; }
    // Copies the file at `from` in pieces and closes the stream. False when `from`
    // cannot be read (`readReason`) or the stream cannot be written (`writeReason`).
    bool copyFrom(const std::filesystem::path& from, std::string& readReason,
                  std::string& writeReason);

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace pbo
