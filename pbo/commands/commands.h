#pragma once

// The commands. Each returns the process exit code (exit_code.h) and prints its
// own messages: results on stdout, warnings and errors on stderr.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "terminal/progress_bar.h"

namespace pbo {

enum class ListFormat { Table, Json, Porcelain };

struct Options {
    bool verbose = false;
    ProgressMode progress = ProgressMode::Auto;  // Off with --quiet
    ListFormat listFormat = ListFormat::Table;   // --json: list, info, verify, diff
    // unpack
    bool force = false;
    bool keep = false;
    // An entry that fails its checksum or is cut short is written as NAME.damaged
    // instead of not at all; never under its own name.
    bool keepDamaged = false;
    // pack
    core::PackMethod method = core::PackMethod::Compressed;
    unsigned jobs =
        1;  // threads for pack, verify and unpack; what they give is the same for any number
    bool autoStore = false;
    bool dryRun = false;
    bool noBackup = false;
    std::vector<std::string> excludes;
    std::string productBlock;  // a file of 46 bytes; empty: none given
    // pack, add and patch build: file times later than this (seconds since 1970
    // UTC) are written as it, as reproducible builds clamp them (--mtime, else
    // SOURCE_DATE_EPOCH); `latestTimeGiven` is how it was given, for messages.
    std::optional<std::int64_t> latestTime;
    std::string latestTimeGiven;
    // add
    std::string base;       // the folder entry names count from; empty: the current one
    std::string entryName;  // the entry name of the one file added; empty: from its path
    // patch build: what replaces the template's (nothing given: the template's own)
    std::optional<std::string> patchArchives, patchCaption, patchVersionStep, patchBanner,
        patchCredits;
    // patch make: the folder the patch is written into
    std::optional<std::string> patchOut;
};

// The entries of each archive, or those `patterns` select (entry_selection.h); a
// pattern that selects nothing in an archive is an error.
int ListArchives(const std::vector<std::string>& archives, const std::vector<std::string>& patterns,
                 const Options& options);
int InfoArchives(const std::vector<std::string>& archives, const Options& options);
int VerifyArchives(const std::vector<std::string>& archives, const Options& options);
int UnpackArchive(const std::string& archive, const std::string& folder,
                  const std::vector<std::string>& patterns, const Options& options);
int CatEntry(const std::string& archive, const std::string& entry, const Options& options);
// Entries added, removed and changed (by content, not by block) from `before`
// to `after`; kExitDifferent when there are any.
// Writes OUT, the patcher TEMPLATE carrying the patch MANIFEST lists with its files
// under FILES_DIR (patch/patch_build.h): every rule checked first, a broken one
// named with its file (exit 2, no OUT written). The patch's time is
// SOURCE_DATE_EPOCH when set, else the template's.
int BuildPatch(const std::string& manifest, const std::string& filesDir,
               const std::string& templateProgram, const std::string& out, const Options& options);
int DiffArchives(const std::string& before, const std::string& after, const Options& options);
// The patch from OLD to NEW, two folders of the add-on's archives (<BASE>.pbo, or
// <BASE>/ unpacked): a row for every entry added or changed by content (as diff
// tells), archive by archive in name order and each archive's rows in the
// manifest's order; the entries removed are listed, since a patch that lays files
// over an archive cannot remove them. Everything is read and checked first; with
// --out, OUT/manifest.txt and OUT/files/<BASE>/<inner path> are written into a new
// or empty folder, ready for BuildPatch.
int MakePatch(const std::string& oldDir, const std::string& newDir, const Options& options);
int PackFolder(const std::string& folder, const std::string& archive, const Options& options);
// The archive `pbo pack DIR` writes: DIR.pbo beside DIR, never inside it. A name
// that ends in a separator, ".", ".." or names the current folder is taken as the
// folder's own name ("." in /home/me/mymod: /home/me/mymod.pbo). Empty, with `why`,
// when no name follows (the root of a drive or of the file system).
std::string ArchiveBesideFolder(const std::string& folder, std::string& why);
// Puts the files at `paths` (files, or folders for all they hold) into `archive`,
// packed as pack packs them: a file replaces the entry of its name in that entry's
// place; the entries the archive keeps are copied as they stand.
int AddToArchive(const std::string& archive, const std::vector<std::string>& paths,
                 const Options& options);
// Removes the entries `patterns` match (name_pattern.h, letter case ignored) from
// `archive`, copying the others as they stand; a pattern that matches nothing is an
// error, and nothing is written.
int RemoveFromArchive(const std::string& archive, const std::vector<std::string>& patterns,
                      const Options& options);

}  // namespace pbo
