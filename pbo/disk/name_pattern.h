#pragma once

// Wildcard patterns over entry names and relative paths: one rule for the
// patterns of `pack --exclude`, the lines of `.pboignore` and the entries that
// `unpack` selects. "\" and "/" both separate folder names, in patterns and in
// names alike.
// The rules are those of .gitignore:
// - "*" matches any run of characters within one folder name, "?" one character
//   other than a separator; "**" as a whole folder part ("**/x", "a/**/b",
//   "a/**") any run that may cross folder names, and "**/" no folder at all too
//   ("**/*.bak" matches "a.bak"); "**" inside a name ("a**b") is one "*".
// - Without a separator the pattern is matched against each folder name and the
//   file name alone ("*.bak" and "tmp" at any depth); with one, against the path
//   from the root ("scripts/*.sqs"); a leading one says only that ("/sub" is
//   "sub" at the root, not "a\sub").
// - A pattern ending in a separator matches folders only ("sub/", ".git/", at any
//   depth when that is its only separator).
// - A pattern that matches a folder takes in everything under it ("scripts"
//   selects "scripts\init.sqs").

#include <string_view>

namespace pbo {

bool HasWildcards(std::string_view pattern);

// The whole of `name` against the whole of `pattern`. `ignoreCase` folds ASCII
// letters only.
bool MatchesPattern(std::string_view pattern, std::string_view name, bool ignoreCase);

// `pattern` against the one item at `path` (a file, or a folder when `isFolder`),
// by the rules above but the last.
bool MatchesItem(std::string_view pattern, std::string_view path, bool isFolder, bool ignoreCase);

// `pattern` against an entry name: the entry itself or any folder above it.
bool MatchesEntry(std::string_view pattern, std::string_view name, bool ignoreCase);

}  // namespace pbo
