/*
 * Opens an archive from a mapped file or from all of standard input, builds the header reader over
 * those bytes, and rejects data that is not an archive. A header that ends early is also rejected
 * when the caller asks for that.
 */
#include "archive/opened_archive.h"

#include <string>

#include "archive/archive_checks.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

int OpenedArchive::open(const std::filesystem::path& path, ShortHeader shortHeader) {
    // The old reader is dropped first, so a failed open leaves none behind.
    reader_.reset();
    std::string reason;
    const bool piped = IsStandardStream(Utf8FromPath(path));
    if (piped ? !ReadStandardInput(piped_, reason) : !mapped_.open(path, reason)) {
        ReportError(piped ? "standard input" : path, reason);
        return kExitFailure;
    }
    reader_.emplace(image());
    if (const std::string why =
            NotAnArchiveReason(image(), reader_->header(), reader_->headerStatus());
        !why.empty()) {
        // Clearing the reader makes headerRead() false for data that is not an archive.
        reader_.reset();
        ReportError(piped ? "standard input" : path, "not an archive (" + why + ")");
        return kExitDamaged;
    }
    if (shortHeader == ShortHeader::Refuse &&
        reader_->headerStatus() == core::HeaderStatus::Truncated) {
        ReportError(path, DescribeTruncatedHeader(reader_->header()));
        return kExitDamaged;
    }
    return kExitOk;
}

}  // namespace pbo
