/*
 * Checks each given archive without writing anything. It opens the archive and refuses a short
 * header, then looks for duplicate names and for entries that need a folder where another entry is
 * a file. Next it reads every block in order through ReadBlocksInOrder, with a callback that
 * records each entry's offset, size, name problem and damage. Last it judges any bytes left after
 * the final block. Every error goes both to the error report and into a Verdict, which is printed
 * as a one-line summary or as a JSON object.
 */
#include <algorithm>
#include <iostream>
#include <span>
#include <vector>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "archive/read_ahead.h"
#include "archive/record_json.h"
#include "commands/commands.h"
#include "core/entry_data.h"
#include "core/entry_name.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/json_writer.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// What verify found of one entry, for --json.
struct EntryVerdict {
    // Stays false for entries the read never reaches; JSON then gives null offset and blockSize
    // and the status "not located".
    bool read = false;  // its block was found and read
    std::size_t offset = 0;
    std::size_t blockSize = 0;
    std::string problem;  // empty: sound
};

// Totals for one archive. Any nonzero damaged, badNames, duplicates or fileFolderClashes count
// makes VerifyOne return kExitDamaged. perEntry is indexed like the header's entries.
struct Verdict {
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    // damaged counts damaged and unlocated entries, plus one for a leftover tail beyond
    // kToleratedTail.
    std::size_t damaged = 0, badNames = 0, duplicates = 0, fileFolderClashes = 0;
    std::vector<EntryVerdict> perEntry;
    std::vector<std::string> problems;  // every error told, in order
    std::vector<std::string> warnings;
};

void PrintJson(JsonWriter& json, const std::string& archive,
               const std::vector<core::EntryRecord>& entries, const Verdict& v) {
    json.beginObject().name("archive", archive);
    json.key("entries").beginArray(/*onLines=*/true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryVerdict& e = v.perEntry[i];
        json.beginObject().name("name", entries[i].name);
        WriteRecordFields(json, entries[i]);
        json.key("offset");
        if (e.read)
            json.number(static_cast<std::uint64_t>(e.offset));
        else
            json.null();
        json.key("blockSize");
        if (e.read)
            json.number(static_cast<std::uint64_t>(e.blockSize));
        else
            json.null();
        // A block that was read with no problem is "ok", one read with a problem is "damaged", and
        // an unread entry is "not located" whatever its problem string holds.
        json.key("status").string(!e.read ? "not located" : e.problem.empty() ? "ok" : "damaged");
        if (!e.problem.empty())
            json.key("problem").string(e.problem);
        json.endObject();
    }
    json.endArray();
    json.key("totals")
        .beginObject()
        .key("entries")
        .number(static_cast<std::uint64_t>(v.entries))
        .key("bytes")
        .number(v.bytes)
        .key("damaged")
        .number(static_cast<std::uint64_t>(v.damaged))
        .key("namesThatCannotBeFiles")
        .number(static_cast<std::uint64_t>(v.badNames))
        .key("duplicateNames")
        .number(static_cast<std::uint64_t>(v.duplicates))
        .key("entriesUnderAFilesName")
        .number(static_cast<std::uint64_t>(v.fileFolderClashes))
        .endObject();
    json.key("problems").beginArray();
    for (const auto& problem : v.problems)
        json.string(problem);
    json.endArray().key("warnings").beginArray();
    for (const auto& warning : v.warnings)
        json.string(warning);
    json.endArray().endObject();
}

// The first three counts always appear; the others are added only when nonzero. `prefix` names the
// archive only when several are verified.
void PrintSummary(const std::string& prefix, const Verdict& v) {
    std::cout << prefix << Counted(v.entries, "entry", "entries") << ", "
              << Counted(v.bytes, "byte", "bytes") << ", " << v.damaged << " damaged";
    if (v.badNames > 0)
        std::cout << ", "
                  << Counted(v.badNames, "name that cannot be a file",
                             "names that cannot be files");
    if (v.duplicates > 0)
        std::cout << ", " << Counted(v.duplicates, "duplicate name", "duplicate names");
    if (v.fileFolderClashes > 0)
        std::cout << ", "
                  << Counted(v.fileFolderClashes, "entry under a file's name",
                             "entries under a file's name");
    std::cout << '\n';
}

int VerifyOne(JsonWriter* json, const std::string& archive, const Options& options, bool several) {
    const auto path = PathFromUtf8(archive);
    const std::string prefix = several ? archive + ": " : "";
    OpenedArchive opened;
    // On failure nothing more is checked and the open's code is returned. A summary line is
    // printed only when the header could still be read and the output is not JSON; in JSON mode
    // this archive adds no object.
    if (const int code = opened.open(path, ShortHeader::Refuse); code != kExitOk) {
        if (opened.headerRead() && json == nullptr)
            std::cout << prefix << Counted(opened.header().entries.size(), "entry", "entries")
                      << ", 0 bytes, header damaged\n";
        return code;
    }
    const std::span<const std::uint8_t> image = opened.image();
    const auto& entries = opened.header().entries;
    Verdict v;
    v.entries = entries.size();
    v.perEntry.resize(entries.size());
    // Reports each error at once and keeps it, in order, for the JSON "problems" list.
    auto tell = [&](const std::string& problem) {
        ReportError(path, problem);
        v.problems.push_back(problem);
    };

    EntryNames names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // addFirst gives the index of the first entry of this name; any other index marks a
        // repeat, so three entries of one name count as two duplicates.
        if (const std::size_t first = names.addFirst(entries[i].name, i); first != i) {
            ++v.duplicates;
            tell(DuplicateNameText(entries, i, first));
        }
    }

    // A file where other entries need a folder of its name: one of them cannot be
    // unpacked, as with entries of one name.
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::string& name = entries[j].name;
        // Counted once for each entry that needs a folder under a name another entry holds as a
        // file.
        if (const auto file = names.fileInTheWay(name)) {
            ++v.fileFolderClashes;
            tell(EscapedName(name) + ": entry " + std::to_string(j + 1) +
                 " needs a folder where entry " + std::to_string(*file + 1) +
                 " is a file of that name; only one of them can be unpacked");
        }
    }

    ProgressBar progress(core::ExpandedTotal(opened.header()), options.progress);
    // The file ended inside a block, or a block could not be read through: said
    // once, with the entries after it, which are not named again.
    bool restTold = false;
    // Runs for each located block. It fills that entry's verdict and returns true in every case.
    auto check = [&](std::size_t i, const ReadBlock& block) {
        const core::EntryRecord& entry = entries[i];
        const std::string name = EscapedName(entry.name);
        EntryVerdict& verdict = v.perEntry[i];
        verdict.read = true;
        verdict.offset = block.start;
        verdict.blockSize = block.end - block.start;
        const std::string nameProblem = core::EntryNameProblem(entry.name);
        if (!nameProblem.empty()) {
            ++v.badNames;
            tell(name + ": name cannot be a file: " + nameProblem);
        }
        v.bytes += block.contentBytes;
        // A damaged block skips the size check. Once a block ends inside the file's end or is
        // Damaged, later damaged blocks are still counted but their text is no longer told.
        if (block.result.status != core::EntryStatus::Ok) {
            ++v.damaged;
            verdict.problem = BlockDamageText(entries, i, block.result);
            if (!restTold)
                tell(name + ": " + verdict.problem);
            restTold = restTold || EndsInsideBlock(block.result) ||
                       block.result.status == core::EntryStatus::Damaged;
            return true;
        }
        // Checked only for sound blocks: the block's span on disk against what the record says.
        if (const std::string problem = BlockSizeProblem(entry, block.end - block.start);
            !problem.empty()) {
            ++v.damaged;
            verdict.problem = problem;
            tell(name + ": " + problem);
        }
        return true;
    };
    const BlocksRead read = ReadBlocksInOrder(image, entries, opened.reader().position(),
                                              options.jobs, ReadOptions{}, progress, check);

    // A damaged block hides where every later block starts: those entries count as
    // damaged too, told with it and not named.
    const std::size_t unread = entries.size() - read.located;
    // Unlocated entries add to damaged with no message of their own, and leftover bytes are then
    // not judged.
    if (unread > 0) {
        v.damaged += unread;
    } else if (restTold) {
        // What follows a block that is cut or unreadable belongs to no known place.
    } else if (const std::size_t leftover = image.size() - read.end; leftover > kToleratedTail) {
        ++v.damaged;
        tell(LeftoverText(leftover));
    } else if (leftover > 0) {
        ReportWarning(path, LeftoverText(leftover));
        v.warnings.push_back(LeftoverText(leftover));
    }
    progress.finish();
    if (json != nullptr)
        PrintJson(*json, archive, entries, v);
    else
        PrintSummary(prefix, v);
    return v.damaged == 0 && v.badNames == 0 && v.duplicates == 0 && v.fileFolderClashes == 0
               ? kExitOk
               : kExitDamaged;
}

}  // namespace

// Verifies every archive in turn and returns the greatest exit code among them. In JSON mode all
// objects go into one array on standard output, followed by a newline.
int VerifyArchives(const std::vector<std::string>& archives, const Options& options) {
    const bool asJson = options.listFormat == ListFormat::Json;
    JsonWriter json(std::cout);
    if (asJson)
        json.beginArray(/*onLines=*/true);
    int worst = kExitOk;
    for (const auto& archive : archives)
        worst = std::max(
            worst, VerifyOne(asJson ? &json : nullptr, archive, options, archives.size() > 1));
    if (asJson) {
        json.endArray();
        std::cout << '\n';
    }
    return worst;
}

}  // namespace pbo
