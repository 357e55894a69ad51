/*
 * Opens an archive for a reading command. It maps the file, refuses an empty one, then reads the
 * header and, when asked, refuses a truncated one, reporting each failure itself.
 */
#include "opened_archive.h"

#include <string>

#include "exit_code.h"
#include "report.h"

namespace pbo {

int OpenedArchive::open(const std::filesystem::path& path, ShortHeader shortHeader) {
    // Clearing the reader first means a failed reopen leaves headerRead() false, not a reader over
    // the old mapping.
    reader_.reset();
    std::string reason;
    if (!mapped_.open(path, reason)) {
        ReportError(path, reason);
        return kExitFailure;
    }
    if (mapped_.bytes().empty()) {
        ReportError(path, "empty file, not an archive");
        return kExitDamaged;
    }
    reader_.emplace(mapped_.bytes());
    if (shortHeader == ShortHeader::Refuse &&
        reader_->headerStatus() == core::HeaderStatus::Truncated) {
        ReportError(path, DescribeTruncatedHeader(reader_->header()));
        return kExitDamaged;
    }
    return kExitOk;
}

}  // namespace pbo
