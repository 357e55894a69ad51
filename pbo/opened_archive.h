#pragma once

// An archive as every reading command starts from it: mapped whole, pages coming
// in as its entries are reached, and its header read by the core's reader.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "archive_reader.h"
#include "mapped_file.h"

namespace pbo {

// What opening does with a header that ends before its end record.
enum class ShortHeader {
    Refuse,  // report it and give kExitDamaged
    Accept,  // leave it to the caller, through headerStatus()
};

class OpenedArchive {
  public:
    // kExitOk, or the exit code after reporting why not (kExitFailure when the file
    // cannot be read, kExitDamaged for an empty file or a refused short header).
    // The header is read whenever the file could be mapped, so a refused short
    // header can still be described.
    int open(const std::filesystem::path& path, ShortHeader shortHeader);

    bool headerRead() const { return reader_.has_value(); }
    std::span<const std::uint8_t> image() const { return mapped_.bytes(); }
    core::ArchiveReader& reader() { return *reader_; }
    const core::Header& header() const { return reader_->header(); }
    core::HeaderStatus headerStatus() const { return reader_->headerStatus(); }

  private:
    MappedFile mapped_;
    std::optional<core::ArchiveReader> reader_;
};

}  // namespace pbo
