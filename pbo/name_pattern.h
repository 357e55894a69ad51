#pragma once

// Wildcard patterns over entry names and relative paths. "\" and "/" both
// separate folder names, in patterns and in names alike.
// - "*" matches any run of characters within one folder name, "**" any run that
//   may cross folder names, "?" one character other than a separator.
// - Without a separator the pattern is matched against the last folder name or
//   file name alone ("*.bak" at any depth); with one, against the whole name from
//   the root ("scripts\*.sqs").

#include <string_view>

namespace pbo {

bool HasWildcards(std::string_view pattern);

// The whole of `name` against the whole of `pattern`. `ignoreCase` folds ASCII
// letters only.
bool MatchesPattern(std::string_view pattern, std::string_view name, bool ignoreCase);

// The rule above: a pattern without a separator against the last part of `name`,
// one with a separator against all of it.
bool MatchesNameOrPath(std::string_view pattern, std::string_view name, bool ignoreCase);

}  // namespace pbo
