#pragma once

// Operands with wildcards as the commands take them (expanded by the tool on
// Windows: disk/wildcard_operands.h). A pattern that matches nothing is named
// ("pbo: a*.pbo: no file matches this pattern"), a usage error (exit 2); where a
// command reads one archive, a pattern that matches several is refused, naming
// them, rather than one of them taken.

#include <string>
#include <string_view>
#include <vector>

#include "disk/wildcard_operands.h"

namespace pbo {

// Says that `pattern` matches no file.
void ReportNoMatch(const std::string& pattern);

// Every file the operands name, in their order. Each pattern that matches
// nothing is reported and sets `unmatched`.
std::vector<std::string> ExpandOperands(const std::vector<std::string>& operands, MatchKind kind,
                                        bool& unmatched);

// The one archive `operand` names, for `command` ("cat"). False, reported, when
// it is a pattern that matches no file or more than one.
bool OneArchive(const std::string& operand, std::string_view command, std::string& archive);

}  // namespace pbo
