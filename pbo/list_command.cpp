#include <iostream>

#include "archive_format.h"
#include "commands.h"
#include "exit_code.h"
#include "report.h"
#include "time_stamp.h"

namespace pbo::cli {

int ListArchive(const std::filesystem::path& archive) {
    std::vector<std::uint8_t> image;
    if (!LoadArchive(archive, image))
        return kExitFailure;
    Header header;
    const HeaderStatus status = ParseHeader(image, header);
    for (const auto& e : header.entries) {
        std::cout << e.name << "  " << (e.compressed() ? "compressed" : "stored") << "  "
                  << e.contentSize << "  " << e.dataSize << "  " << FormatStampUtc(e.timeStamp)
                  << '\n';
    }
    std::cout.flush();
    if (status == HeaderStatus::Truncated) {
        ReportError(archive, DescribeTruncatedHeader(header));
        return kExitDamaged;
    }
    return kExitOk;
}

}  // namespace pbo::cli
