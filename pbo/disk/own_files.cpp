/*
 * Maps root entries that clash with the tool's own file names to escaped file names, and escaped
 * root files back to entries.
 */
#include "disk/own_files.h"

#include "core/ascii_case.h"

namespace pbo {

using core::EqualsIgnoringCase;
using core::StartsIgnoringCase;

// ".pboignore" becomes ".pbo-entry-.pboignore" and "x\.pboignore" stays as it is. A name already
// escaped gains a second prefix, so that reading it back strips exactly one.
std::string FileNameOfEntry(std::string_view entryName) {
    const bool atRoot = entryName.find('\\') == std::string_view::npos;
    if (atRoot && (EqualsIgnoringCase(entryName, kIgnoreFile) ||
                   EqualsIgnoringCase(entryName, kProductBlockFile) ||
                   StartsIgnoringCase(entryName, kEntryEscape)))
        return std::string(kEntryEscape).append(entryName);
    return std::string(entryName);
}

std::string EntryNameOfRootFile(std::string_view fileName) {
    // A file named just ".pbo-entry-" stays as it is rather than become an empty entry name.
    if (StartsIgnoringCase(fileName, kEntryEscape) && fileName.size() > kEntryEscape.size())
        return std::string(fileName.substr(kEntryEscape.size()));
    return std::string(fileName);
}

}  // namespace pbo
