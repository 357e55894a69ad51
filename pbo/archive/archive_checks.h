#pragma once

// What an archive's header and the end of its data say about damage, found the
// same way by every command that reads an archive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_format.h"
#include "core/entry_data.h"

namespace pbo {

// Bytes after the last data block that are taken as a tail another tool added
// (warned about) rather than as damage: no more than an end record's length. A
// header whose first name byte was lost reads as an end record followed by many
// more bytes than that.
inline constexpr std::size_t kToleratedTail = core::kEndRecordSize;

// Why `image` is no archive at all, damaged or sound, for "not an archive (...)";
// empty when it may be one. A file with the product block's mark is one. Not an
// archive: an empty file; another format's file
// (its first bytes are that format's mark, which no entry name can hold); nothing
// but zero bytes beyond an end record's length; a file that ends inside its first
// record; and a file whose header cannot be read whole or whose data the header
// cannot place, when its first record is not one a packer writes (a name with
// control bytes, or a method neither stored nor compressed). A damaged archive
// keeps a sound first record and is described as damaged instead.
std::string NotAnArchiveReason(std::span<const std::uint8_t> image, const core::Header& header,
                               core::HeaderStatus status);

// What the data sizes of the header say without expanding anything: negative
// sizes, data reaching past the end of the file, and more bytes after the data
// than a tolerated tail. Each text names what it is about.
std::vector<std::string> DataSizeProblems(const core::Header& header, std::size_t imageSize);

// What the data sizes say, for the commands that otherwise read the header only
// (list, info), told as verify tells it. A header whose sizes place the last block
// exactly at the file's end is taken at its word. Otherwise (a few bytes left
// over, data past the end, more than a tail) one data size may be wrong within
// the file, moving every block after it: the blocks are read, and each compressed
// one that does not end where its data size says is named first, then what
// DataSizeProblems says.
std::vector<std::string> HeaderSizeProblems(std::span<const std::uint8_t> image,
                                            const core::Header& header, std::size_t firstBlock,
                                            unsigned jobs);

// The entries of an archive by name: the one lookup behind entries of one name and
// files that stand where other entries need a folder of their name.
class EntryNames {
  public:
    // With `ignoreCase`, names that differ only in letter case are one, as in a
    // folder on Windows.
    explicit EntryNames(bool ignoreCase = false) : ignoreCase_(ignoreCase) {}
    // Records entry `index` under `name` unless an earlier entry holds that name:
    // the index of the entry that holds it now (`index` for the first of its name).
    std::size_t addFirst(std::string_view name, std::size_t index);
    // Records entry `index` under `name`, in place of any earlier one.
    void set(std::string_view name, std::size_t index);
    // The entry recorded under one of the folders of `name` ("a" or "a\b" for
    // "a\b\c"), the one nearest the top: a file that stands where `name` needs a
    // folder. None when no such entry is recorded.
    std::optional<std::size_t> fileInTheWay(std::string_view name) const;

  private:
    std::string key(std::string_view name) const;
    bool ignoreCase_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// Why `later` cannot be unpacked beside an earlier entry of the very same name
// (as the archive's reader gives it): "has the same name as ..." and, when the
// stored names were longer than 255 bytes, that they were cut.
std::string SameNameText(const core::EntryRecord& later, std::size_t earlierIndex);

// "NAME: entry 3 has the same name as entry 1; ...": entry `later` of `entries`
// beside `earlier`, of the same name.
std::string DuplicateNameText(const std::vector<core::EntryRecord>& entries, std::size_t later,
                              std::size_t earlier);

// Why the data block of `entry`, found `blockSize` bytes long by expanding it,
// does not match its data size field ("damaged: data size field says ..."); empty
// when it does. The reader finds a compressed block's end by expanding it; the
// header's data size must say the same, or another reader would lose its place.
std::string BlockSizeProblem(const core::EntryRecord& entry, std::size_t blockSize);

// What is wrong with the block of entry `index`, read with `result` (not Ok), for
// the one message that names the entry: DescribeEntryDamage, and what the damage
// does to the entries after it. A file that ends inside the block ends before
// every later block that has data ("and before the 2 entries after it"); a block
// that cannot be read through hides where every later one starts. Those later
// entries are not named again.
std::string BlockDamageText(const std::vector<core::EntryRecord>& entries, std::size_t index,
                            const core::EntryResult& result);

// Whether `result` says the file ends inside the block: every later block that
// has data is then cut off too, and told in the same message.
bool EndsInsideBlock(const core::EntryResult& result);

// The text for `leftover` bytes after the last block really read: empty for none.
std::string LeftoverText(std::size_t leftover);

// Reports the `leftover` bytes after the last block read, naming `archive`: an
// error, and true (damage), for more than a tolerated tail; a warning for fewer.
bool ReportLeftover(const std::filesystem::path& archive, std::size_t leftover);

}  // namespace pbo
