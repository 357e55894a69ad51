#include "disk/own_files.h"

#include <cctype>

namespace pbo {

namespace {

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsIgnoringCase(a, b);
}

}  // namespace

std::string FileNameOfEntry(std::string_view entryName) {
    const bool atRoot = entryName.find('\\') == std::string_view::npos;
    if (atRoot && (EqualsIgnoringCase(entryName, kIgnoreFile) ||
                   EqualsIgnoringCase(entryName, kProductBlockFile) ||
                   StartsIgnoringCase(entryName, kEntryEscape)))
        return std::string(kEntryEscape).append(entryName);
    return std::string(entryName);
}

std::string EntryNameOfRootFile(std::string_view fileName) {
    if (StartsIgnoringCase(fileName, kEntryEscape) && fileName.size() > kEntryEscape.size())
        return std::string(fileName.substr(kEntryEscape.size()));
    return std::string(fileName);
}

}  // namespace pbo
