#pragma once

// Archives built bad on purpose, shared by the native and the Windows runs of the
// bad-input matrix. Every fixture is made here, from generated contents; nothing
// is read from disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace reliability {

using support::Bytes;

// The good entry that follows every hostile name, and its contents.
inline constexpr const char* kGoodName = "good\\after.txt";
Bytes GoodContents();

struct NameCase {
    std::string label;  // printable, for test names and the report
    std::string name;   // as stored in the header
};

// Names that leave the extraction folder, name a device, or cannot be held as a
// Windows file name.
std::vector<NameCase> HostileNameCases();

// A compressed archive of `hostile` (its own contents: "hostile") and then the good
// entry. With `stored`, both entries are stored.
Bytes ArchiveWithHostileName(const std::string& hostile, bool stored = false);

// Two entries of the same name with different contents, then the good entry.
Bytes ArchiveWithDuplicateName(const std::string& name, const Bytes& first, const Bytes& later);

// An archive whose first record has an empty name: the header ends there and the
// record that would follow is data.
Bytes ArchiveWithEmptyNameFirst();

// A name longer than 255 bytes, then the good entry.
Bytes ArchiveWithLongName(std::size_t length);

// The small archive whose every prefix and every single-bit flip the matrix tries:
// several entries, compressed and stored, an empty one and one in a folder.
Bytes SmallMixedArchive();

enum class DamageKind {
    Truncated,
    BitFlip,
    SizeField,
    ProductMarkOnly,
};

struct DamagedArchive {
    DamageKind kind;
    std::string label;
    Bytes image;
};

const char* KindName(DamageKind kind);

// Every prefix of SmallMixedArchive() shorter than the whole (offsets 0..n-1).
std::vector<DamagedArchive> TruncatedArchives();
// SmallMixedArchive() with one bit flipped, for every bit of every byte.
std::vector<DamagedArchive> BitFlippedArchives();
// Content and data sizes of 0, -1, INT32_MIN, INT32_MAX and just past what the
// stream could expand to, on compressed and stored entries.
std::vector<DamagedArchive> SizeFieldArchives();
// A product block mark alone, and the mark followed by a cut or missing header.
std::vector<DamagedArchive> ProductMarkArchives();

std::vector<DamagedArchive> AllDamagedArchives();

}  // namespace reliability
