#include <algorithm>
#include <cstdio>
#include <set>

#include "byte_buffer.h"
#include "commands.h"
#include "exit_code.h"
#include "native_names.h"
#include "opened_archive.h"
#include "progress_bar.h"
#include "report.h"
#include "standard_output.h"

namespace pbo {

namespace {

// The entry `wanted` names: "/" or "\" between folder names; the exact name
// first, else the one name equal to it ignoring letter case.
bool FindEntry(const std::vector<core::EntryRecord>& entries, std::string wanted,
               std::size_t& index, std::string& problem) {
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted)
            index = i;  // the last of several, as an unpack would leave it
    if (index != entries.size())
        return true;
    const std::string key = CaseFoldedName(wanted);
    std::set<std::string> matching;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (CaseFoldedName(entries[i].name) == key) {
            index = i;
            matching.insert(entries[i].name);
        }
    }
    if (matching.size() == 1)
        return true;
    problem = matching.empty() ? "no entry " + EscapedName(wanted)
                               : "several entries match " + EscapedName(wanted) +
                                     " in all but letter case; give the exact name";
    return false;
}

}  // namespace

int CatEntry(const std::string& archiveText, const std::string& wanted, const Options&) {
    const auto archive = PathFromUtf8(archiveText);
    OpenedArchive opened;
    if (const int code = opened.open(archive, ShortHeader::Refuse); code != kExitOk)
        return code;
    core::ArchiveReader& reader = opened.reader();
    const auto& entries = reader.header().entries;
    std::size_t index = entries.size();
    std::string problem;
    if (!FindEntry(entries, wanted, index, problem)) {
        ReportError(archive, problem);
        return kExitFailure;
    }
    // Blocks are found only by reading every block before them.
    core::ByteBuffer contents;  // one buffer for every entry, never cleared
    while (reader.hasNext()) {
        const bool target = reader.nextIndex() == index;
        const std::string name = EscapedName(reader.nextRecord().name);
        const core::EntryResult result = reader.readNext(contents, EntryProgress(nullptr, 0));
        if (result.status != core::EntryStatus::Ok &&
            (target || result.status == core::EntryStatus::Damaged)) {
            ReportError(archive, name + ": " + DescribeEntryDamage(result));
            if (!target)
                ReportError(archive, EscapedName(entries[index].name) + " cannot be located");
            return kExitDamaged;
        }
        if (!target)
            continue;
        UseBinaryStdout();
        if (!contents.empty())
            std::fwrite(contents.data(), 1, contents.size(), stdout);
        return kExitOk;  // main checks that stdout took it all
    }
    return kExitDamaged;
}

}  // namespace pbo
