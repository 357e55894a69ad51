#pragma once

// A file mapped into memory read-only, for reading an archive without copying it:
// pages come in as the reader reaches them and cost nothing to let go.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#ifdef _WIN32
#include "win32/unique_handle.h"
#endif

namespace pbo {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps `path` whole; on failure returns false and says why in `reason`. An
    // empty file maps to no bytes; a folder, a pipe or a device is refused (on
    // Linux; Windows cannot tell their sizes).
    bool open(const std::filesystem::path& path, std::string& reason);

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    void close();

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
#ifdef _WIN32
    win32::FileHandle file_;
    win32::KernelHandle mapping_;
    win32::MappedView view_;
#endif
};

}  // namespace pbo
