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

namespace pbo {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& reason);

// The platform's text for an errno value, or `fallback` when there is none.
std::string ReasonFromErrno(int error, const char* fallback);

// A file created afresh and written from its start; closed when it goes out of
// scope. Write errors that the system reports only at the end surface in close().
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::filesystem::path& path, std::string& reason);
    bool write(std::span<const std::uint8_t> bytes, std::string& reason);
    bool rewind(std::string& reason);
    bool close(std::string& reason);
    bool isOpen() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace pbo
