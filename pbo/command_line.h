#pragma once

// The command line: one table of the commands (name, operands, usage text, the
// function that runs it) and one of the options (names, value, the commands it
// belongs to, what it sets). `--` ends the options; options may stand before or
// after the command.

#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

namespace pbo {

// Parses and runs the command the words name; the process exit code. Words that
// are no command but each name an existing item, with no option among them (what
// Explorer gives a program that items are dropped on), are the dropped items:
// each folder is packed into FOLDER.pbo beside it and each NAME.pbo unpacked
// into the folder NAME beside it, by pack's and unpack's rules; the worst exit
// code of them all.
int RunCommandLine(const std::vector<std::string>& words);

// Whether the value of `option` is free text, which may hold quotes (the texts
// patch build puts in its window), rather than a path, a name or a pattern
// (disk/command_line_words.h).
bool TakesText(std::string_view option);

}  // namespace pbo
