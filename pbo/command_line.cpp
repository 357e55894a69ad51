/*
 * Turns the command line into a command, its operands and its options, checks them against a table
 * of commands and a table of options, and runs the command's function with the options applied.
 * Words that all name existing paths, none starting with '-' and the first not a command, are
 * taken as dropped items: folders packed, .pbo files unpacked beside them. Otherwise options may
 * stand anywhere before "--", the first other word is the command and the rest its operands; help
 * and version come first, then option ownership, exclusions, operand counts and SOURCE_DATE_EPOCH,
 * in that order.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string_view>

#include "archive/ordered_jobs.h"
#include "commands/archive_operands.h"
#include "core/archive_format.h"
#include "core/ascii_case.h"
#include "core/entry_name.h"
#include "disk/file_time.h"
#include "disk/native_names.h"
#include "disk/system_path.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"

namespace pbo {

namespace {

using core::EqualsIgnoringCase;

using Operands = std::vector<std::string>;
// Runs one command on its operands; the process exit code.
using RunCommand = int(const Operands& operands, const Options& options);

// The largest size_t, so any operand count passes the maxOperands test.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// Why the words were refused, and where to read the usage: that of the command
// they name, or the whole tool's.
int UsageError(std::string_view why, std::string_view command = {}) {
    // "no command" with no command gives "no command; try 'pbo help'"; every call returns
    // kExitFailure.
    std::string text(why);
    text += "; try 'pbo help";
    if (!command.empty())
        text.append(" ").append(command);
    ReportNote(text + "'");
    return kExitFailure;
}

// "mods/mymod.pbo" unpacks into "mymod" in the current folder; a name without an
// extension gets one, so that the folder is never the archive itself.
std::string DefaultUnpackFolder(const std::string& archive) {
    // Only the file name is kept, so the folder lands in the current one. A name like ".pbo" has
    // no extension by std::filesystem's rules, so it gives ".pbo.unpacked".
    const std::filesystem::path name = PathFromUtf8(archive).filename();
    if (!name.has_extension())
        return Utf8FromPath(name) + ".unpacked";
    return Utf8FromPath(name.stem());
}

// The archives the operands name, read one after the other; a pattern that
// matches nothing is a usage error, the others read all the same.
int RunOnArchives(int (&run)(const std::vector<std::string>&, const Options&), const Operands& ops,
                  const Options& options) {
    bool unmatched = false;
    const auto archives = ExpandOperands(ops, MatchKind::Files, unmatched);
    // An empty list runs nothing, but a pattern matching nothing still raises the code below to at
    // least kExitFailure.
    const int code = archives.empty() ? kExitOk : run(archives, options);
    return unmatched ? std::max<int>(code, kExitFailure) : code;
}

// The first operand is an archive; of the others, those that end in ".pbo" are
// archives too and the rest the entries to list. Archives are read as
// RunOnArchives reads them.
int RunList(const Operands& ops, const Options& options) {
    // The first operand is always an archive, with or without ".pbo"; the minimum of one operand
    // guarantees it is there.
    Operands archives{ops[0]}, patterns;
    for (std::size_t i = 1; i < ops.size(); ++i) {
        const std::string_view op = ops[i];
        // The last four characters are compared ignoring case, so "DATA.PBO" is an archive; a bare
        // ".pbo" counts as well.
        const bool archive = op.size() >= 4 && EqualsIgnoringCase(op.substr(op.size() - 4), ".pbo");
        (archive ? archives : patterns).push_back(ops[i]);
    }
    bool unmatched = false;
    const auto expanded = ExpandOperands(archives, MatchKind::Files, unmatched);
    const int code = expanded.empty() ? kExitOk : ListArchives(expanded, patterns, options);
    return unmatched ? std::max<int>(code, kExitFailure) : code;
}
int RunInfo(const Operands& ops, const Options& options) {
    return RunOnArchives(InfoArchives, ops, options);
}
int RunVerify(const Operands& ops, const Options& options) {
    return RunOnArchives(VerifyArchives, ops, options);
}

// An ARCHIVE with wildcards: each archive it matches into a folder of its own
// name under DIR (default: the current folder), as each alone would unpack
// without a DIR, one match or many, so that what lands where does not depend on
// how many match. Two archives that would share a folder are refused first.
int UnpackEach(const std::string& pattern, const std::vector<std::string>& archives,
               const std::string& folder, const Operands& selection, const Options& options) {
    // A pattern matching no archive is reported and nothing is unpacked.
    if (archives.empty()) {
        ReportNoMatch(pattern);
        return kExitFailure;
    }
    std::vector<std::string> folders;
    std::map<std::string, std::string> archiveOfFolder;
    for (const auto& archive : archives) {
        // Each folder is named from its archive alone, then joined under DIR when one was given.
        const std::string name = DefaultUnpackFolder(archive);
        folders.push_back(folder.empty() ? name
                                         : Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name)));
        // Folders are compared case-folded, by name and not by the joined path; every pair is
        // checked before the first unpack, so a clash writes nothing.
        const auto [other, fresh] = archiveOfFolder.emplace(CaseFoldedName(name), archive);
        if (!fresh) {
            ReportError(PathFromUtf8(folders.back()), "both " + other->second + " and " + archive +
                                                          " would unpack into it; nothing written");
            return kExitFailure;
        }
    }
    int worst = kExitOk;
    // The loop stops after an interrupted unpack; worst keeps the highest exit code seen, 130 for
    // an interrupt.
    for (std::size_t i = 0; i < archives.size() && worst != kExitInterrupted; ++i)
        worst = std::max(worst, UnpackArchive(archives[i], folders[i], selection, options));
    return worst;
}

int RunUnpack(const Operands& ops, const Options& options) {
    // Standard input gives no name to derive a folder from, so a folder operand is required.
    if (ops.size() == 1 && IsStandardStream(ops[0]))
        return UsageError("unpack from standard input needs a folder to unpack into", "unpack");
    // Refused before any expansion or reading.
    if (ops[0].empty()) {
        ReportNote("unpack: the archive's name is empty; give one");
        return kExitFailure;
    }
    // The patterns start at the third operand; min keeps the start at end when there is one
    // operand, so "unpack a.pbo" selects nothing and unpacks every entry.
    const Operands selection{ops.begin() + std::min<std::size_t>(ops.size(), 2), ops.end()};
    // Only a pattern that was expanded goes this way; an empty DIR there means the current folder.
    if (const auto named = FilesOfOperand(ops[0], MatchKind::Files); named.expanded)
        return UnpackEach(ops[0], named.files, ops.size() > 1 ? ops[1] : "", selection, options);
    return UnpackArchive(ops[0], ops.size() > 1 ? ops[1] : DefaultUnpackFolder(ops[0]), selection,
                         options);
}
int RunDiff(const Operands& ops, const Options& options) {
    std::string before;
    std::string after;
    // The second operand is checked only when the first names one archive.
    if (!OneArchive(ops[0], "diff", before) || !OneArchive(ops[1], "diff", after))
        return kExitFailure;
    return DiffArchives(before, after, options);
}
int RunCat(const Operands& ops, const Options& options) {
    std::string archive;
    if (!OneArchive(ops[0], "cat", archive))
        return kExitFailure;
    return CatEntry(archive, ops[1], options);
}
// Without ARCHIVE, DIR.pbo beside DIR, named once written since the user did not.
int RunPack(const Operands& ops, const Options& options) {
    // With two operands the archive is named; an empty folder name goes to PackFolder as it
    // stands, with no archive name derived.
    if (ops.size() == 2 || ops[0].empty())
        return PackFolder(ops[0], ops.size() == 2 ? ops[1] : "", options);
    std::string why;
    // Empty means no archive name could be derived, and why says what stopped it.
    const std::string archive = ArchiveBesideFolder(ops[0], why);
    if (archive.empty()) {
        ReportError(PathFromUtf8(ops[0]), why);
        return kExitFailure;
    }
    const int code = PackFolder(ops[0], archive, options);
    // A dry run writes nothing, so nothing is named as packed.
    if (code == kExitOk && !options.dryRun)
        ReportChange(PathFromUtf8(archive), "packed from " + ops[0]);
    return code;
}
int RunAdd(const Operands& ops, const Options& options) {
    // --as and --base both decide the entry's name, so they are refused together.
    if (!options.entryName.empty() && !options.base.empty())
        return UsageError("--as and --base exclude each other", "add");
    // Operands are the archive and the files, so two means exactly one file; "add a.pbo x y --as
    // n" is refused with "not 2".
    if (!options.entryName.empty() && ops.size() != 2)
        return UsageError("--as names the one file added, not " + std::to_string(ops.size() - 1),
                          "add");
    std::string archive;
    if (!OneArchive(ops[0], "add", archive))
        return kExitFailure;
    bool unmatched = false;
    // Everything after the archive is expanded as files or folders; any pattern matching nothing
    // stops the add before the archive is touched.
    const auto files =
        ExpandOperands({ops.begin() + 1, ops.end()}, MatchKind::FilesAndFolders, unmatched);
    if (unmatched)
        return kExitFailure;
    return AddToArchive(archive, files, options);
}
int RunRemove(const Operands& ops, const Options& options) {
    std::string archive;
    if (!OneArchive(ops[0], "rm", archive))
        return kExitFailure;
    return RemoveFromArchive(archive, {ops.begin() + 1, ops.end()}, options);
}

int RunPatch(const Operands& ops, const Options& options) {
    // latestTime counts here only when --mtime gave it: SOURCE_DATE_EPOCH is read later, and only
    // for patch build.
    const bool buildOptions = options.patchArchives || options.patchCaption ||
                              options.patchVersionStep || options.patchBanner ||
                              options.patchCredits || options.latestTime;
    if (ops[0] == "make" && buildOptions)
        return UsageError(
            "--archives, --caption, --version-step, --banner, --credits and --mtime are "
            "patch build's; patch make takes --out",
            "patch");
    if (ops[0] == "build" && options.patchOut)
        return UsageError("--out is patch make's; patch build writes OUT.exe", "patch");
    // build needs its four paths beside the word "build", make its two beside "make"; any other
    // first word gets build's usage text.
    if (ops[0] == "build" && ops.size() == 5)
        return BuildPatch(ops[1], ops[2], ops[3], ops[4], options);
    if (ops[0] == "make" && ops.size() == 3)
        return MakePatch(ops[1], ops[2], options);
    if (ops[0] == "make")
        return UsageError("patch make takes OLD NEW", "patch");
    return UsageError("patch build takes MANIFEST FILES_DIR TEMPLATE.exe OUT.exe", "patch");
}

// One row per command: its name, how many operands it takes, its usage text and
// the function that runs it. `run` is a reference, so a row without its function
// does not compile, and no command runs another's.
struct CommandRow {
    const char* name;
    // With maxOperands, checked in RunCommandLine before run is called; patch's 3 to 5 is narrowed
    // again in RunPatch.
    std::size_t minOperands;
    std::size_t maxOperands;  // kAny: any number
    const char* usage;
    RunCommand& run;
};

// Rows are printed in this order by the full usage, and FindCommand takes the first row of a name.
constexpr CommandRow kCommands[] = {
    {"list", 1, kAny,
     "pbo list [--json | --porcelain] ARCHIVE... [NAME_OR_PATTERN...]\n"
     "  One line per entry: name, method, size, packed size, time (UTC), with a\n"
     "  header row and totals. With NAMEs or PATTERNs (operands after the first\n"
     "  that do not end in .pbo), only the entries they select, as rm takes\n"
     "  them; one that selects nothing is an error (exit 2). --porcelain:\n"
     "  tab-separated, no header or totals; --json: one array of archives, each\n"
     "  field as it stands (methodField \"0x43707273\", time stamps, the block's\n"
     "  offset). Control bytes in names are shown as \\xNN.\n",
     RunList},
    {"info", 1, kAny,
     "pbo info [--json] ARCHIVE...\n"
     "  The product block (the optional 46 bytes before the entry list) and the\n"
     "  header's totals; --json: each field as it stands.\n",
     RunInfo},
    {"verify", 1, kAny,
     "pbo verify [--json] [--jobs N] ARCHIVE...\n"
     "  Expands every entry and tests every checksum and data size (a data size\n"
     "  field that does not match its block is damage, in every command that\n"
     "  reads blocks); reports entries whose names cannot be files. N threads\n"
     "  expand (default: one per processor); what is reported is the same for\n"
     "  any N. --json: each entry's fields, where its block was found and what\n"
     "  was wrong with it.\n",
     RunVerify},
    {"unpack", 1, kAny,
     "pbo unpack [--force | --keep] [--keep-damaged] [--jobs N]\n"
     "           ARCHIVE [DIR [PATTERN...]]\n"
     "  Writes the entries under DIR (default: a folder named after the archive,\n"
     "  in the current one); with PATTERNs only the entries they match\n"
     "  (\"scripts\\*.sqs\", or \"scripts\" for all under it; letter case ignored;\n"
     "  the rules of pack's patterns). Existing files are not overwritten: --force\n"
     "  replaces them, --keep leaves them and skips their entries; a file where a\n"
     "  folder must go is one of them. The archive being read is never written\n"
     "  over, by any name that reaches it (nothing written, exit 2; --keep skips\n"
     "  such entries). A damaged entry (a failed checksum, a block cut short or\n"
     "  not matching its data size field) is never written under its name, exit\n"
     "  1: --keep-damaged keeps it as NAME.damaged. Two entries of one name:\n"
     "  exit 1; a file and a folder of one name: nothing written (exit 2);\n"
     "  --force lets the later win. A product block goes to\n"
     "  DIR/.pbo-product-block, which pack reads back; a root entry of that name\n"
     "  or .pboignore is written as .pbo-entry-NAME, which pack takes back.\n"
     "  N threads expand (default: one per processor). An ARCHIVE with * or ?\n"
     "  (Windows) unpacks each archive it matches into DIR\\<its name>.\n",
     RunUnpack},
    {"diff", 2, 2,
     "pbo diff [--json] ARCHIVE1 ARCHIVE2\n"
     "  The entries added (+), removed (-) and changed (M) from ARCHIVE1 to\n"
     "  ARCHIVE2, by name and by content, whatever their methods, and a product\n"
     "  block added, removed or changed (naming the parts that differ); exits 1\n"
     "  when there are any. --json: with each side's fields.\n",
     RunDiff},
    {"cat", 2, 2,
     "pbo cat ARCHIVE ENTRY\n"
     "  Writes one entry's contents to standard output. ENTRY is taken as rm takes\n"
     "  a name or pattern, and must select one entry: a folder, a pattern of\n"
     "  several entries or names that differ only in letter case are refused.\n",
     RunCat},
    {"pack", 1, 2,
     "pbo pack [--plain | --auto] [--exclude PATTERN]... [--dry-run] [--no-backup]\n"
     "         [--product-block FILE] [--mtime TIME] [--jobs N] DIR [ARCHIVE]\n"
     "  Packs DIR into ARCHIVE (default: DIR.pbo beside DIR, never inside it;\n"
     "  \".\" is the current folder by its name; a drive's or a share's root\n"
     "  gives no name and is refused), every file compressed (--plain: stored;\n"
     "  --auto: stored where compressing would not make it smaller). An existing\n"
     "  ARCHIVE is kept as ARCHIVE.bak unless --no-backup (refused where that\n"
     "  name would not fit in a file name), its permission bits\n"
     "  (on Linux its owner and group where allowed) kept; through a link, the\n"
     "  file it reaches is written and the link stays; a pipe or a character\n"
     "  device is written to as a stream, as \"-\" is. --exclude and the lines of\n"
     "  DIR/.pboignore leave out what they match, as in .gitignore: * stays\n"
     "  within a folder name, ** as a whole part crosses folders (\"**/*.bak\"\n"
     "  takes in the top level too), ? is one (UTF-8) character; a pattern\n"
     "  without \"/\" or \"\\\" matches a name at any depth, one with it from\n"
     "  DIR's top (\"/sub\" is the top's sub alone), one ending in \"/\" folders\n"
     "  only (\"sub/\"), and a folder left out takes all it holds. The last\n"
     "  rule that matches decides (the --excludes come after the lines);\n"
     "  \"!PATTERN\" brings back what an earlier rule left out, but nothing under\n"
     "  a folder left out. Lines that are blank or start with \"#\" are skipped.\n"
     "  --dry-run lists what would be packed.\n"
     "  The product block comes from FILE, else from DIR/.pbo-product-block.\n"
     "  More than 9999 files, the most every copy of the codec library unpacks,\n"
     "  are warned about.\n"
     "  N threads read and encode (default: one per processor); the archive is\n"
     "  the same for any N. --mtime TIME (else SOURCE_DATE_EPOCH, seconds since\n"
     "  1970): a file time later than TIME is written as TIME, as reproducible\n"
     "  builds clamp times, so that two checkouts of one tree pack the same bytes\n"
     "  (entries are in byte order of their names; nothing else in an archive\n"
     "  depends on the machine or the hour). TIME: seconds since 1970 (N or @N)\n"
     "  or a UTC date, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.\n",
     RunPack},
    {"add", 2, kAny,
     "pbo add [--plain | --auto] [--base DIR | --as NAME] [--exclude PATTERN]...\n"
     "        [--product-block FILE] [--dry-run] [--no-backup] [--mtime TIME]\n"
     "        [--jobs N] ARCHIVE FILE_OR_DIR...\n"
     "  Puts files into ARCHIVE, packed as pack packs them; a folder gives all it\n"
     "  holds, taken in as pack takes a folder in (DIR/.pboignore, --exclude); a\n"
     "  file or folder named that pack would leave out is refused (exit 2). An\n"
     "  entry's name is the file's path from DIR (default: the current folder), or\n"
     "  NAME for the one file given. A file replaces the entry of its name in its\n"
     "  place (on Windows also one whose name differs only in letter case, named\n"
     "  with it; on Linux that is warned about); a new entry goes where pack would\n"
     "  put it when the archive's entries are in pack's order, else after the last.\n"
     "  The other entries are copied as they stand, so the result is the archive\n"
     "  pack makes of the same files where the order allows. A missing ARCHIVE is\n"
     "  created as pack would make it (its product block from FILE, else from\n"
     "  DIR/.pbo-product-block). A damaged archive is not edited (exit 1), but one\n"
     "  whose only fault is entries of one name is: a file of that name replaces\n"
     "  them all with one. The archive is kept as ARCHIVE.bak unless --no-backup\n"
     "  (refused where that name would not fit in a file name);\n"
     "  its permission bits (on Linux its owner and group where allowed) are kept,\n"
     "  and an archive reached through a link is edited where it stands. Each entry\n"
     "  added or replaced is named on stderr; --dry-run lists them and writes\n"
     "  nothing. More than 9999 entries, the most every copy of the codec library\n"
     "  unpacks, are warned about (by pack too). --mtime and SOURCE_DATE_EPOCH\n"
     "  hold the times of the files added as pack holds them.\n",
     RunAdd},
    {"rm", 2, kAny,
     "pbo rm [--dry-run] [--no-backup] [--jobs N] ARCHIVE NAME_OR_PATTERN...\n"
     "  Removes entries and copies the others as they stand. A NAME without\n"
     "  wildcards is the entry of that path, as cat and list take it (\"config.cpp\"\n"
     "  is not \"weapons\\config.cpp\"): spelt exactly so, else in all but letter\n"
     "  case (several such names: give the exact one), else the folder of that\n"
     "  path from the top and all under it; a PATTERN (*, ?) matches as unpack's\n"
     "  do, at any depth. Letter case is ignored, beyond ASCII too. One that\n"
     "  matches nothing is an error and nothing is written; a damaged archive is\n"
     "  not edited (exit 1), except one whose only fault is entries of one name: a\n"
     "  NAME takes every entry of that name.\n"
     "  Each entry removed is named on stderr, --dry-run lists them and writes\n"
     "  nothing; removing every entry is warned about. The archive is kept as\n"
     "  ARCHIVE.bak unless --no-backup, its permission bits and a link to it as\n"
     "  add keeps them.\n",
     RunRemove},
    {"patch", 3, 5,
     "pbo patch make [--out DIR] OLD NEW\n"
     "  The patch from OLD to NEW, two folders of the add-on's archives\n"
     "  (<BASE>.pbo, or the <BASE> folder it was unpacked into): a row \"+\" for\n"
     "  each entry added, \"M\" for each changed (by content, as diff tells),\n"
     "  archive by archive, and \"-\" for each removed, which a patch that lays\n"
     "  files over an archive cannot express (the patched archive keeps it).\n"
     "  --out: writes DIR/manifest.txt and DIR/files/ (a new or empty DIR), ready\n"
     "  for patch build. Everything is read and checked first: a broken rule is\n"
     "  named with its file, exit 2, and nothing is written.\n"
     "pbo patch build [--archives A,B,...] [--caption TEXT] [--version-step TEXT]\n"
     "                [--banner FILE.bmp] [--credits FILE.txt] [--mtime TIME]\n"
     "                MANIFEST FILES_DIR TEMPLATE.exe OUT.exe\n"
     "  Writes OUT.exe, the patcher TEMPLATE.exe (the release's PboPatcher.exe)\n"
     "  carrying the patch MANIFEST lists (\"<archive base name><TAB><inner\n"
     "  path>\" a row) with the file of each row at FILES_DIR/<BASE>/<inner path>,\n"
     "  and nothing else changed. --archives: the archives the player is asked\n"
     "  for, in order (default: those of the template's list that rows name);\n"
     "  --caption, --version-step: the window's texts; --banner: a 353 x 129\n"
     "  bitmap of 24 bits; --credits: the information window's text. A broken\n"
     "  rule is named with its file, exit 2, and nothing is written. The same\n"
     "  inputs give the same file; the patch's time is --mtime (pack's forms),\n"
     "  else SOURCE_DATE_EPOCH when set, else the template's.\n",
     RunPatch},
};

constexpr const char* kGeneralUsage =
    "usage: pbo [OPTIONS] COMMAND ...\n"
    "       pbo FOLDER_OR_ARCHIVE...\n"
    "Commands:\n"
    "  list, info, verify, unpack, cat, diff, pack, add, rm, patch make, patch build\n"
    "  (pbo help COMMAND)\n"
    "Without a command (what dropping items on pbo.exe gives): each folder is\n"
    "packed into FOLDER.pbo beside it, each NAME.pbo unpacked into the folder NAME\n"
    "beside it, by the rules of pack and unpack (nothing in the way is written\n"
    "over). Started on a console of its own (from Explorer), pbo waits for a key\n"
    "before its window closes.\n"
    "Options for every command:\n"
    "  -q, --quiet      no progress bar\n"
    "  -v, --verbose    name each item left out of a pack\n"
    "  --progress       a progress bar even when stderr is not a terminal\n"
    "  -h, --help       this text; with a command, that command's usage\n"
    "  --version        the tool's version\n"
    "  --               ends the options\n"
    "On Windows the tool expands * and ? in archive operands and add's files\n"
    "itself (a pattern of several archives is refused where one is read), and\n"
    "paths may be longer than 260 characters.\n";

// Appended to the full usage and to each command's usage.
constexpr const char* kExitCodes =
    "Exit status: 0 success; 1 damaged archive, failed checksum, a data size\n"
    "field that does not match its block, entries of one name, or entries left\n"
    "out of an unpack; 2 usage error (a --mtime or SOURCE_DATE_EPOCH that is not\n"
    "a time, a wildcard that matches no file among them), a file that cannot be\n"
    "read, written or packed, or files in the way of an unpack; 130 interrupted;\n"
    "141 the reader of the output went away (as `| head`), nothing said.\n";

// An exact, case-sensitive match of the whole word; nullptr when no row has that name.
const CommandRow* FindCommand(std::string_view name) {
    for (const auto& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The general usage, then every command's usage, then the exit codes.
void PrintFullUsage() {
    std::cout << kGeneralUsage << '\n';
    for (const auto& c : kCommands)
        std::cout << c.usage;
    std::cout << '\n' << kExitCodes;
}

// A thread count from 1 to 256; 0 when `text` is not one.
unsigned ParseJobs(std::string_view text) {
    // Empty text leaves n at 0 and is refused. Once n passes 256 the next digit returns 0 before
    // multiplying, so long digit strings cannot overflow: "2570" stops at 257, while "300" is
    // built whole and refused by the last test. "0008" gives 8; "0" is refused.
    unsigned n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || n > 256)
            return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n <= 256 ? n : 0;
}

// Sets what an option says in the options record; why its value is refused, or
// nothing.
using ApplyOption = std::string(Options& options, const std::string& value);

// One row per option: its names, whether it takes a value, the commands it
// belongs to (none: every command) and what it sets. The constructor takes every
// field, so a row cannot leave out what the option does.
struct OptionRow {
    // Every field is a constructor parameter, so a row in the table cannot leave one out.
    OptionRow(const char* longName, const char* shortName, bool value,
              std::vector<std::string_view> of, ApplyOption* set)
        : name(longName),
          alias(shortName),
          takesValue(value),
          commands(std::move(of)),
          apply(set) {}
    bool named(std::string_view word) const {
        // alias is tested for null first, since options without a one-letter form hold nullptr.
        return word == name || (alias != nullptr && word == alias);
    }
    const char* name;
    const char* alias;  // the one-letter form, or none
    bool takesValue;
    // Empty: the option belongs to every command.
    std::vector<std::string_view> commands;
    ApplyOption* apply;
};

// What the options set.
template <bool Options::*flag>
std::string SetFlag(Options& options, const std::string&) {
    options.*flag = true;
    return {};
}
template <std::optional<std::string> Options::*text>
std::string SetGiven(Options& options, const std::string& value) {
    options.*text = value;
    return {};
}
template <std::string Options::*text>
std::string SetText(Options& options, const std::string& value) {
    options.*text = value;
    return {};
}
template <ProgressMode mode>
std::string SetProgress(Options& options, const std::string&) {
    options.progress = mode;
    return {};
}
template <ListFormat format>
std::string SetListFormat(Options& options, const std::string&) {
    options.listFormat = format;
    return {};
}
std::string SetStored(Options& options, const std::string&) {
    // --plain sets the method, not a flag; --auto is checked against this value once all options
    // are applied.
    options.method = core::PackMethod::Stored;
    return {};
}
std::string AddExclude(Options& options, const std::string& pattern) {
    // Each --exclude appends, so patterns keep the order given.
    options.excludes.push_back(pattern);
    return {};
}
// --as gives the entry's name itself: a name no unpack could write back is refused
// here, naming the name given (not the file, whose own name is not the one used).
std::string SetEntryName(Options& options, const std::string& value) {
    // Checks run on the backslash form; options.entryName keeps the text as typed.
    if (value.empty())
        return "--as needs an entry name, not an empty one";
    std::string name = value;
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string shown = "--as " + EscapedName(value) + ": ";
    // Replacing '/' with '\' keeps the byte count, so this is the stored name's length.
    if (name.size() > core::kMaxNameLength)
        return shown + "the name is longer than the " + std::to_string(core::kMaxNameLength) +
               " bytes an archive holds";
    if (const std::string problem = core::EntryNameProblem(name); !problem.empty())
        return shown + "the name cannot be unpacked as a file (it " + problem + ")";
    options.entryName = value;
    return {};
}
std::string SetLatestTime(Options& options, const std::string& value) {
    // latestTimeGiven is set even when parsing fails; a later --mtime replaces both fields.
    options.latestTime = ParseGivenTime(value);
    options.latestTimeGiven = "--mtime " + value;
    return options.latestTime ? ""
                              : "--mtime needs seconds since 1970 (1700000000 or @1700000000) "
                                "or a UTC date (2024-05-01 or 2024-05-01T12:00:00), not \"" +
                                    value + "\"";
}
std::string SetJobs(Options& options, const std::string& value) {
    // Any text ParseJobs refuses leaves jobs at 0, which is reported here.
    options.jobs = ParseJobs(value);
    return options.jobs != 0 ? "" : "--jobs needs a number from 1 to 256, not " + value;
}

const std::vector<OptionRow>& KnownOptions() {
    // Built once, on the first call; --help, -h, --version and "--" are handled by the parser
    // before this table is searched.
    static const std::vector<OptionRow> options = {
        {"--quiet", "-q", false, {}, SetProgress<ProgressMode::Off>},
        {"--verbose", "-v", false, {}, SetFlag<&Options::verbose>},
        {"--progress", nullptr, false, {}, SetProgress<ProgressMode::Forced>},
        {"--json",
         nullptr,
         false,
         {"list", "info", "verify", "diff"},
         SetListFormat<ListFormat::Json>},
        {"--porcelain", nullptr, false, {"list"}, SetListFormat<ListFormat::Porcelain>},
        {"--force", nullptr, false, {"unpack"}, SetFlag<&Options::force>},
        {"--keep", nullptr, false, {"unpack"}, SetFlag<&Options::keep>},
        {"--keep-damaged", nullptr, false, {"unpack"}, SetFlag<&Options::keepDamaged>},
        {"--plain", nullptr, false, {"pack", "add"}, SetStored},
        {"--auto", nullptr, false, {"pack", "add"}, SetFlag<&Options::autoStore>},
        {"--dry-run", nullptr, false, {"pack", "add", "rm"}, SetFlag<&Options::dryRun>},
        {"--no-backup", nullptr, false, {"pack", "add", "rm"}, SetFlag<&Options::noBackup>},
        {"--exclude", nullptr, true, {"pack", "add"}, AddExclude},
        {"--product-block", nullptr, true, {"pack", "add"}, SetText<&Options::productBlock>},
        {"--mtime", nullptr, true, {"pack", "add", "patch"}, SetLatestTime},
        {"--base", nullptr, true, {"add"}, SetText<&Options::base>},
        {"--as", nullptr, true, {"add"}, SetEntryName},
        {"--archives", nullptr, true, {"patch"}, SetGiven<&Options::patchArchives>},
        {"--caption", nullptr, true, {"patch"}, SetGiven<&Options::patchCaption>},
        {"--version-step", nullptr, true, {"patch"}, SetGiven<&Options::patchVersionStep>},
        {"--banner", nullptr, true, {"patch"}, SetGiven<&Options::patchBanner>},
        {"--credits", nullptr, true, {"patch"}, SetGiven<&Options::patchCredits>},
        {"--out", nullptr, true, {"patch"}, SetGiven<&Options::patchOut>},
        {"--jobs", nullptr, true, {"pack", "verify", "unpack", "add", "rm"}, SetJobs},
    };
    return options;
}

}  // namespace

bool TakesText(std::string_view option) {
    // True only for these two option names.
    return option == "--caption" || option == "--version-step";
}

namespace {

const OptionRow* FindOption(std::string_view name) {
    // Receives the word up to any '=', so "-q=1" is found and then refused as taking no value.
    for (const auto& row : KnownOptions())
        if (row.named(name))
            return &row;
    return nullptr;
}

// "pack", "pack and verify", "list, info and verify".
std::string JoinedNames(const std::vector<std::string_view>& names) {
    // {"pack", "add", "rm"} gives "pack", then ", add" since 2 is not the size, then " and rm".
    std::string joined;
    for (std::size_t k = 0; k < names.size(); ++k)
        joined += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + std::string(names[k]);
    return joined;
}

// Whether the command writes file times into what it makes (pack and add, as
// entry times) or a patch's time (patch build): those take SOURCE_DATE_EPOCH.
bool WritesTimes(const std::string& command, const Operands& ops) {
    // patch make writes no time, so only build reads SOURCE_DATE_EPOCH.
    return command == "pack" || command == "add" ||
           (command == "patch" && !ops.empty() && ops[0] == "build");
}

// SOURCE_DATE_EPOCH into the options, unless --mtime gave the time (empty counts
// as unset); why it is refused, or nothing.
std::string TakeSourceDateEpoch(Options& options) {
    // A time from --mtime wins over the environment variable.
    if (options.latestTime)
        return {};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0')
        return {};
    // Set before parsing so that the refusal can quote the value.
    options.latestTimeGiven = std::string("SOURCE_DATE_EPOCH=") + epoch;
    options.latestTime = ParseEpochSeconds(epoch);
    return options.latestTime ? ""
                              : options.latestTimeGiven +
                                    " is not a time: it must be whole seconds since 1970 UTC, "
                                    "in digits (as 1700000000); mend it or unset it";
}

// A dropped item: a folder is packed as pbo pack FOLDER packs it, NAME.pbo is
// unpacked into the folder NAME beside it; each is named once done.
int RunDroppedItem(const std::string& item, const Options& options) {
    // std::filesystem::status follows links; an error leaves a status that is neither folder nor
    // regular file, so such an item falls to the report below.
    const std::filesystem::path path = PathFromUtf8(item);
    std::error_code ec;
    const auto status = std::filesystem::status(SystemPath(path), ec);
    // Packed as "pbo pack FOLDER" is, into FOLDER.pbo beside it, named once written.
    if (std::filesystem::is_directory(status))
        return RunPack({item}, options);
    if (std::filesystem::is_regular_file(status) &&
        CaseFoldedName(Utf8FromPath(path.extension())) == CaseFoldedName(".pbo")) {
        // Beside the archive, unlike a command-line unpack, whose default folder lies in the
        // current one.
        const std::string folder = Utf8FromPath(path.parent_path() / path.stem());
        const int code = UnpackArchive(item, folder, {}, options);
        if (code == kExitOk)
            ReportChange(PathFromUtf8(folder), "unpacked from " + item);
        return code;
    }
    ReportError(path, "is neither a folder to pack nor a .pbo archive to unpack");
    return kExitFailure;
}

// Options are kept with their values and applied only once the command is known, so that each can
// be checked against the command it belongs to.
struct Parsed {
    std::string command;
    std::vector<std::string> operands;
    std::vector<std::pair<const OptionRow*, std::string>> options;  // the option, its value
    bool help = false;
    bool version = false;
};

}  // namespace

namespace {

bool AreDroppedItems(const std::vector<std::string>& words) {
    // A first word naming a command or "help" makes an ordinary command line even when a file of
    // that name exists; no words at all fall to the parser, which reports "no command".
    if (words.empty() || words[0] == "help" || FindCommand(words[0]) != nullptr)
        return false;
    return std::all_of(words.begin(), words.end(), [](const std::string& word) {
        std::error_code ec;
        // An existing path that starts with '-' is not a dropped item, so options are never
        // mistaken for paths.
        return !word.empty() && word[0] != '-' &&
               std::filesystem::exists(SystemPath(PathFromUtf8(word)), ec);
    });
}

int RunDroppedItems(const std::vector<std::string>& items) {
    Options options;
    // Dropped items come with no options, so the defaults hold, one thread per processor among
    // them.
    options.jobs = DefaultJobCount();
    const bool packs = std::any_of(items.begin(), items.end(), [](const std::string& item) {
        std::error_code ec;
        return std::filesystem::is_directory(SystemPath(PathFromUtf8(item)), ec);
    });
    // SOURCE_DATE_EPOCH is read only when a folder is to be packed; a bad value stops every item
    // before any runs.
    if (packs) {
        if (const std::string refused = TakeSourceDateEpoch(options); !refused.empty()) {
            ReportNote(refused);
            return kExitFailure;
        }
    }
    int worst = kExitOk;
    // Every item runs even after one fails; the highest exit code is returned.
    for (const std::string& item : items)
        worst = std::max(worst, RunDroppedItem(item, options));
    return worst;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& words) {
    if (AreDroppedItems(words))
        return RunDroppedItems(words);
    Parsed parsed;
    bool optionsEnded = false;
    // Empty until the first refusal, which also ends the loop below.
    std::string refusedWord;  // why the words cannot be parsed, once that is known
    std::size_t i = 0;
    for (; i < words.size() && refusedWord.empty(); ++i) {
        const std::string& word = words[i];
        // "-" alone is shorter than two characters, so it stays a command or operand; after "--"
        // every word does.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (parsed.command.empty())
                parsed.command = word;
            else
                parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            parsed.help = true;
            continue;
        }
        if (word == "--version") {
            parsed.version = true;
            continue;
        }
        // Split at the first '=', so "--exclude=a=b" gives the value "a=b".
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionRow* form = FindOption(name);
        if (form == nullptr) {
            refusedWord = "unknown option " + word;
            continue;
        }
        std::string value;
        if (form->takesValue) {
            // Without '=', the next word is taken as the value even when it starts with '-', and
            // ++i keeps it from being parsed again.
            if (equals != std::string::npos)
                value = word.substr(equals + 1);
            else if (i + 1 < words.size())
                value = words[++i];
            else
                refusedWord = name + " needs a value";
        } else if (equals != std::string::npos) {
            refusedWord = name + " takes no value";
        }
        parsed.options.emplace_back(form, value);
    }
    // i stands just past the refused word; "pbo --bogus unpack a.pbo" finds "unpack" here and
    // points to its usage.
    if (!refusedWord.empty()) {
        // The command may come after the word refused: its usage is the one to read.
        for (; parsed.command.empty() && i < words.size(); ++i)
            if (FindCommand(words[i]) != nullptr)
                parsed.command = words[i];
        return UsageError(refusedWord,
                          FindCommand(parsed.command) != nullptr ? parsed.command : "");
    }

    // --version wins over everything after it parsed, help and command included.
    if (parsed.version) {
        std::cout << "pbo " << PBO_VERSION << '\n';
        return kExitOk;
    }
    // "pbo help unpack" becomes "pbo unpack --help"; operands after the command named are dropped.
    if (parsed.command == "help") {
        if (parsed.operands.empty()) {
            PrintFullUsage();
            return kExitOk;
        }
        parsed.command = parsed.operands[0];
        parsed.operands.clear();
        parsed.help = true;
    }
    if (parsed.command.empty()) {
        if (parsed.help) {
            PrintFullUsage();
            return kExitOk;
        }
        return UsageError("no command");
    }
    const CommandRow* const command = FindCommand(parsed.command);
    if (command == nullptr)
        return UsageError("unknown command " + parsed.command);
    if (parsed.help) {
        std::cout << "usage: " << command->usage << '\n' << kExitCodes;
        return kExitOk;
    }

    Options options;
    // Set before the options so that --jobs overrides it.
    options.jobs = DefaultJobCount();
    // Applied in the order given, so a later option overrides an earlier one on the same field
    // (--json then --porcelain gives porcelain); the first option not belonging to the command, or
    // refusing its value, stops the run.
    for (const auto& [form, value] : parsed.options) {
        if (!form->commands.empty() && std::find(form->commands.begin(), form->commands.end(),
                                                 parsed.command) == form->commands.end())
            return UsageError(
                std::string(form->name) + " belongs to " + JoinedNames(form->commands) + " only",
                parsed.command);
        if (const std::string refused = form->apply(options, value); !refused.empty())
            return UsageError(refused, parsed.command);
    }
    // Checked after all are applied, so either order of the two words is refused alike.
    if (options.force && options.keep)
        return UsageError("--force and --keep exclude each other", parsed.command);
    if (options.autoStore && options.method == core::PackMethod::Stored)
        return UsageError("--plain and --auto exclude each other", parsed.command);

    const auto& ops = parsed.operands;
    // Applied to the command's operands, not counting the command word itself.
    if (ops.size() < command->minOperands || ops.size() > command->maxOperands)
        return UsageError("wrong number of operands for " + parsed.command, parsed.command);
    // Read last, once everything else is accepted; a refusal is a note and exit 2, without a
    // pointer to the usage.
    if (WritesTimes(parsed.command, ops)) {
        if (const std::string refused = TakeSourceDateEpoch(options); !refused.empty()) {
            ReportNote(refused);
            return kExitFailure;
        }
    }

    return command->run(ops, options);
}

}  // namespace pbo
