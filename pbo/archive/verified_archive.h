#pragma once

// An archive opened to be edited: every entry expanded and its checksum tested,
// every data size found to place its block, so that the blocks of the entries an
// edit keeps can be copied as they stand. A damaged archive is never edited: what
// a copy would carry on could not be told from sound data.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "archive/opened_archive.h"
#include "core/archive_format.h"
#include "terminal/progress_bar.h"

namespace pbo {

// Whether entries of one name are damage to refuse or the one fault an edit may
// repair (every block still read and checked): such an archive is sound but for
// the names, and an edit that removes or replaces them makes it whole.
enum class SameNames { Refuse, Allow };

class VerifiedArchive {
  public:
    // kExitOk, or the exit code after reporting why the archive cannot be edited:
    // kExitFailure when it cannot be read, kExitDamaged when it is damaged as
    // verify finds damage (a header cut short, a block that cannot be read or
    // fails its checksum, a data size that does not place its block, more than a
    // tail after the last block) or, unless `sameNames` allows them, holds
    // entries of one name.
    int open(const std::filesystem::path& path, unsigned jobs, ProgressMode progress,
             SameNames sameNames = SameNames::Refuse);

    const core::Header& header() const { return opened_.header(); }
    // The 46 bytes before the header, or none.
    std::span<const std::uint8_t> productBlock() const;
    // The data block of entry `index`, as it stands in the file.
    std::span<const std::uint8_t> block(std::size_t index) const {
        return opened_.image().subspan(blocks_[index].start, blocks_[index].size);
    }

  private:
    struct Range {
        std::size_t start = 0;
        std::size_t size = 0;
    };
    OpenedArchive opened_;
    std::vector<Range> blocks_;
};

}  // namespace pbo
