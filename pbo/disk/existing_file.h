#pragma once

// What may stand where an entry's file is about to be written, and how it is
// replaced: the one rule of both platforms' output folders.

#include <cstdint>
#include <random>
#include <string>

namespace pbo {

enum class Occupant { Nothing, File, Folder, Link };

// Whether the entry's file may be written where `occupant` stands: never through a
// link or over a folder, and over a file only when replacing.
inline bool MayWriteAt(Occupant occupant, bool replace, std::string& reason) {
    switch (occupant) {
        case Occupant::Nothing:
            return true;
        case Occupant::Link:
            reason = "a link stands where its file would go; not followed";
            return false;
        case Occupant::Folder:
            reason = "a folder stands where its file would go";
            return false;
        case Occupant::File:
            if (replace)
                return true;
            reason = "exists";
            return false;
    }
    return false;
}

// The hidden name beside `leaf` that a replacement is written under before it is
// renamed over the old file. It must fit where `leaf` fits: in 255 bytes (a name
// of 255 bytes cannot take a suffix) and, for a UTF-16 leaf, also in 255 bytes of
// UTF-8, as a file system that stores UTF-8 holds a Windows name (Wine on Linux),
// where one UTF-16 unit can take three; a surrogate pair is never cut in two.
template <class Text>
Text ReplacementName(const Text& leaf) {
    std::random_device random;
    std::string suffix(1, '.');
    suffix.append(std::to_string(random())).append(".tmp");
    constexpr std::size_t kKept = sizeof(typename Text::value_type) == 1 ? 200 : 64;
    Text name(1, '.');
    name.append(leaf, 0, kKept);
    if (const auto last = static_cast<std::uint32_t>(name.back());
        sizeof(typename Text::value_type) == 2 && last >= 0xD800 && last <= 0xDBFF)
        name.pop_back();
    name.append(suffix.begin(), suffix.end());
    return name;
}

}  // namespace pbo
