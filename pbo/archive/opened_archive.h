#pragma once

// An archive as every reading command starts from it: mapped whole, pages coming
// in as its entries are reached, and its header read by the core's reader.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "archive/mapped_file.h"
#include "core/archive_reader.h"

namespace pbo {

// What opening does with a header that ends before its end record.
enum class ShortHeader {
    Refuse,  // report it and give kExitDamaged
    Accept,  // leave it to the caller, through headerStatus()
};

class OpenedArchive {
  public:
    // kExitOk, or the exit code after reporting why not, in one message
    // (kExitFailure when the file cannot be read, kExitDamaged for a file that is
    // not an archive, archive_checks.h, or a refused short header). The header is
    // read whenever the file is an archive, so a refused short header can still be
    // described. The path "-" reads standard input whole.
    int open(const std::filesystem::path& path, ShortHeader shortHeader);

    bool headerRead() const { return reader_.has_value(); }
    std::span<const std::uint8_t> image() const {
        return piped_.empty() ? mapped_.bytes() : std::span<const std::uint8_t>(piped_);
    }
    core::ArchiveReader& reader() { return *reader_; }
    const core::Header& header() const { return reader_->header(); }
    core::HeaderStatus headerStatus() const { return reader_->headerStatus(); }

  private:
    MappedFile mapped_;
    std::vector<std::uint8_t> piped_;  // standard input, which cannot be mapped
    std::optional<core::ArchiveReader> reader_;
};

}  // namespace pbo
