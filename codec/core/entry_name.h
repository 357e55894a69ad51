#pragma once

// Entry names as files: which names may be written, why not, and their parts.

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Whether an entry name (with "\" separators, as read from a header) may be
// written under an extraction folder. Refused: names that would lead out of it
// (a leading "\", any ":", a ".." folder name), and names Windows cannot hold as
// a plain file: empty names or folder names, device names (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0-9, LPT0-9 and COM or LPT with a superscript 1 to 3, in
// UTF-8 or as the ANSI code page's single byte; with any extension), names ending
// in a dot or a space, control characters and < > " | ? * /.
bool IsSafeEntryName(std::string_view name);

// Why IsSafeEntryName refuses `name`, in a few words that read on from the name as
// their subject ("holds the folder name \"..\"", "holds \"aux.txt\", which is a
// device name"); empty when it is safe.
std::string EntryNameProblem(std::string_view name);

// The folder names and the file name of an entry name, in order: its parts between
// "\" separators (an empty name has one empty part).
std::vector<std::string> EntryNameParts(std::string_view name);

// The folder part of an entry name: up to and including its last "\"; empty when
// the name holds none.
std::string_view EntryFolder(std::string_view name);

}  // namespace core
