#include "disk/output_folder.h"

namespace pbo {

// A failure at any step removes the file; once renamed there is nothing left to
// remove.
bool EntryFile::finish(std::string_view suffix, std::int32_t timeStamp, bool replace,
                       std::string& reason) {
    const bool ok = mayTakeName(suffix, replace, reason) && setTimeAndClose(timeStamp, reason) &&
                    takeName(suffix, replace, reason);
    discard();
    return ok;
}

// Both systems' folders write a whole entry as they write a streamed one: under a
// hidden name, given the entry's name once complete, so that the rules of what may
// stand at a name are kept in one place.
bool OutputFolder::write(std::string_view entryName, std::span<const std::uint8_t> contents,
                         std::int32_t timeStamp, bool replace, std::string& reason) {
    EntryFile file;
    return create(entryName, replace, file, reason) && file.append(contents, reason) &&
           file.finish("", timeStamp, replace, reason);
}

}  // namespace pbo
