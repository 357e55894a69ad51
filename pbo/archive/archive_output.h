#pragma once

// Writing an archive the way every command that makes one does: into a file of
// its own beside the target, then moved into place, the archive it replaces kept
// as ARCHIVE.bak. Until then the target and its backup are as they were.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/archive_format.h"
#include "disk/file_io.h"

namespace pbo {

// The form of a file name that two names of one file in a folder of this system
// share (letter case folded on Windows, the name itself on Linux).
std::string FileNameKey(const std::string& name);

// Whether two file names name one file in a folder of this system (letter case
// ignored on Windows).
bool SameFileName(const std::string& a, const std::string& b);

// The file that writing an archive to `given` replaces: what a link reaches, its
// chain followed (also to a target that does not exist yet), so that the archive
// is written in the target's folder, its .bak beside it, and the link stays a link
// (a rename over the name given would put a file in its place). On Windows the
// file keeps its name as its folder spells it, whatever the letter case given.
std::filesystem::path WrittenFile(const std::filesystem::path& given);

// False, reported naming `given`, when WrittenFile found no end to its links (a
// loop): a write there would replace a link with a file.
bool IsWritable(const std::filesystem::path& given, const std::filesystem::path& written);

// Refuses a header that would read back other than written (reported, naming
// `sources[i]`, the file of record i, or `archive` when the fault is no one
// record's).
bool ReadsBackAsWritten(std::span<const std::uint8_t> header,
                        const std::vector<core::EntryRecord>& records, bool productBlock,
                        const std::vector<std::filesystem::path>& sources,
                        const std::filesystem::path& archive);

// The archive being written, under a name of its own beside the target. Until
// committed() it is removed when it goes out of scope (a failure, an interrupt),
// so nothing partial is left behind.
class TemporaryArchive {
  public:
    explicit TemporaryArchive(const std::filesystem::path& target);
    ~TemporaryArchive();
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The archive written takes the permission bits of `original` (the archive an
    // edit replaces) from its creation on: a private archive stays private. On
    // Linux it takes its owner and group too, as far as the system lets this user
    // give them (root: both; others: a group of their own).
    void keepPermissionsOf(const std::filesystem::path& original);
    FileWriter& file() { return file_; }
    void committed() { committed_ = true; }

    // Removes the temporary files of the target that no writer holds any more
    // (left by a tool that was killed), naming each, then creates the file with
    // `header` in it. An archive's header goes first with
    // provisional data sizes, and again once every block is known (finish;
    // archive_writer.h). Both report a failure themselves, naming the target: the
    // user never sees the temporary name.
    bool begin(std::span<const std::uint8_t> header);
    // Writes the final header, of `productBlock` and `records` with every data
    // size known, over the first and closes the file; refused as
    // ReadsBackAsWritten refuses it (the final data sizes stand where the mark
    // could also fall), naming `sources[i]` for record i.
    // With `hold`, the file is left open (and locked) rather than closed, its bytes
    // flushed, to be read by its name: an archive streamed out from its temporary
    // file stays its writer's, never taken for one left by a killed run, until it
    // is removed.
    bool finish(std::span<const std::uint8_t> productBlock,
                const std::vector<core::EntryRecord>& records,
                const std::vector<std::filesystem::path>& sources, bool hold = false);

    // The temporary file of an archive is "NAME.<8 hex digits>.tmp" where that
    // fits in a file name (255 bytes; on Windows also in 255 bytes of UTF-8, as
    // Wine holds it). A longer name keeps only its start, cut where a character
    // begins, then "~" and 16 hex digits of the whole name as the system compares
    // names: "NAMESTART~<16 hex>.<8 hex>.tmp", never another archive's.
    //
    // True for the temporary files of `target`, of either form, and for those of
    // its backup set aside while the archive is installed; any number of digits.
    static bool IsTemporaryOf(const std::string& fileName, const std::string& targetName);
    // True for the names this class gives exactly, of either form.
    static bool IsOwnTemporaryOf(const std::string& fileName, const std::string& targetName);

  private:
    void removeAbandoned() const;
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileWriter file_;
    bool committed_ = false;
    std::optional<std::filesystem::perms> permissions_;
    std::optional<std::pair<unsigned, unsigned>> owner_;  // user and group ids
};

// False, reported naming `archive`, when there is an archive to keep as
// ARCHIVE.bak and that name cannot fit in a file name (255 bytes; on Windows 255
// characters): the command that would keep it refuses before it writes anything.
bool BackupNameFits(const std::filesystem::path& archive);

// Moves the finished archive at `temporary` to `archive`. An existing archive
// becomes ARCHIVE.bak, replacing an older backup, unless `keepBackup` is false;
// read-only files are replaced as on Linux. If a rename fails, the archive and its
// backup are put back as they were. Reports any failure itself, naming `archive`.
bool InstallArchive(const std::filesystem::path& temporary, const std::filesystem::path& archive,
                    bool keepBackup);

}  // namespace pbo
