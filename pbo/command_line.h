#pragma once

// The command line: one table of the commands (name, operands, usage text, the
// function that runs it) and one of the options (names, value, the commands it
// belongs to, what it sets). `--` ends the options; options may stand before or
// after the command.

#include <string>
#include <vector>

#include "commands/commands.h"

namespace pbo {

// Parses and runs the command the words name; the process exit code.
int RunCommandLine(const std::vector<std::string>& words);

}  // namespace pbo
