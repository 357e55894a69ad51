#pragma once

// The command line: the commands, their options and operands, and their usage
// texts. `--` ends the options; options may stand before or after the command.

#include <string>
#include <vector>

#include "commands/commands.h"

namespace pbo {

// Parses and runs the command the words name; the process exit code.
int RunCommandLine(const std::vector<std::string>& words);

}  // namespace pbo
