#pragma once

// The tool's own files at the root of an unpacked folder (.pboignore and
// .pbo-product-block), which pack reads instead of packing, and the one rule that
// keeps an archive's entries of those names from changing the next pack: unpack
// writes such a root entry, and any root entry that starts with ".pbo-entry-", as
// ".pbo-entry-" + its name; pack turns a root file of that form back into the
// entry. Letter case is ignored in these names, as Windows ignores it.

#include <string>
#include <string_view>

namespace pbo {

// The file beside the unpacked entries that holds an archive's product block, and
// that pack reads back; never an entry itself.
inline constexpr const char* kProductBlockFile = ".pbo-product-block";
// Exclude patterns of a folder to pack, one a line; never an entry itself.
inline constexpr const char* kIgnoreFile = ".pboignore";

inline constexpr std::string_view kEntryEscape = ".pbo-entry-";

// The name an entry is written under in an unpacked folder.
std::string FileNameOfEntry(std::string_view entryName);

// The entry name of a file at the root of a folder being packed.
std::string EntryNameOfRootFile(std::string_view fileName);

}  // namespace pbo
