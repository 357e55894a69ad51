#include "opened_archive.h"

#include <string>

#include "exit_code.h"
#include "native_names.h"
#include "report.h"
#include "standard_output.h"

namespace pbo {

int OpenedArchive::open(const std::filesystem::path& path, ShortHeader shortHeader) {
    reader_.reset();
    std::string reason;
    const bool piped = IsStandardStream(Utf8FromPath(path));
    if (piped ? !ReadStandardInput(piped_, reason) : !mapped_.open(path, reason)) {
        ReportError(piped ? "standard input" : path, reason);
        return kExitFailure;
    }
    if (image().empty()) {
        ReportError(piped ? "standard input" : path, "empty file, not an archive");
        return kExitDamaged;
    }
    reader_.emplace(image());
    if (shortHeader == ShortHeader::Refuse &&
        reader_->headerStatus() == core::HeaderStatus::Truncated) {
        ReportError(path, DescribeTruncatedHeader(reader_->header()));
        return kExitDamaged;
    }
    return kExitOk;
}

}  // namespace pbo
