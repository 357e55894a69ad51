#include <iostream>

#include "archive_reader.h"
#include "byte_buffer.h"
#include "commands.h"
#include "exit_code.h"
#include "mapped_file.h"
#include "progress_bar.h"
#include "report.h"

namespace pbo::cli {

int VerifyArchive(const std::filesystem::path& archive, bool quiet) {
    // Mapped, not read: pages come in as the entries are reached.
    MappedFile image;
    if (std::string reason; !image.open(archive, reason)) {
        ReportError(archive, reason);
        return kExitFailure;
    }
    ArchiveReader reader(image.bytes());
    const auto& entries = reader.header().entries;
    if (reader.headerStatus() == HeaderStatus::Truncated) {
        ReportError(archive, DescribeTruncatedHeader(reader.header()));
        std::cout << entries.size() << " entries, 0 bytes, header damaged\n";
        return kExitDamaged;
    }

    ProgressBar progress(ExpandedTotal(reader.header()), quiet);
    std::uint64_t bytes = 0;
    std::size_t damaged = 0;
    ByteBuffer contents;  // one buffer for every entry, never cleared
    while (reader.hasNext()) {
        const std::string name = reader.nextRecord().name;
        const std::uint64_t before = bytes;
        const EntryResult result = reader.readNext(
            contents, [&](std::size_t produced) { progress.update(before + produced); });
        bytes += contents.size();
        progress.update(bytes);
        if (result.status == EntryStatus::Ok)
            continue;
        ++damaged;
        progress.finish();
        ReportError(archive, name + ": " + DescribeEntryDamage(result));
    }
    // A damaged block hides where every later block starts: those entries count as
    // damaged too, though each is not named.
    const std::size_t unread = entries.size() - reader.nextIndex();
    if (unread > 0) {
        ReportError(archive, std::to_string(unread) + " entries after it cannot be located");
        damaged += unread;
    }
    progress.finish();
    std::cout << entries.size() << " entries, " << bytes << " bytes, " << damaged << " damaged\n";
    return damaged == 0 ? kExitOk : kExitDamaged;
}

}  // namespace pbo::cli
