#pragma once

// The exclude rules of a folder to pack, as a .gitignore user knows them: the
// lines of .pboignore, then each --exclude, every one a pattern of
// name_pattern.h. The last rule that matches an item decides: a plain one leaves
// it out, one written "!pattern" brings it back. A folder left out is not looked
// into, so nothing under it can be brought back ("!sub/keep.txt" does nothing
// after "sub/"; bring the folder back and leave out the rest: "sub/*",
// "!sub/keep.txt"). A leading "/" ties a pattern to the top of the folder packed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

struct ExcludeRule {
    std::string pattern;      // without its "!"
    bool bringsBack = false;  // written "!pattern"
    std::string origin;       // for messages: ".pboignore line 3", "--exclude"
};

class ExcludeRules {
  public:
    // One --exclude: "!x" brings x back, "\!x" and "\#x" are the patterns "!x"
    // and "#x".
    void addPattern(std::string_view text, std::string origin);
    // The lines of an ignore file, `fileLabel` naming it in each rule's origin:
    // a UTF-8 byte order mark, blank lines and lines starting with "#" skipped,
    // spaces, tabs and a CR at a line's end dropped; otherwise as addPattern.
    void addLines(std::string_view text, std::string_view fileLabel);

    // The index of the rule that decides the item at `path` ("\" or "/" between
    // folder names; a folder when `isFolder`): the last that matches. None when
    // none does.
    std::optional<std::size_t> decidingRule(std::string_view path, bool isFolder,
                                            bool ignoreCase) const;
    // Whether the item at `path` is left out: its deciding rule is a plain one.
    bool excludes(std::string_view path, bool isFolder, bool ignoreCase) const;

    // The plain rule that leaves out the item at `path` or one of the folders
    // above it, the one nearest the top, as a scan from the top would find it;
    // none when the item is packed. Each rule that decides an item on the way
    // is marked in `deciding` (one flag a rule).
    std::optional<std::size_t> leavingOut(std::string_view path, bool isFolder, bool ignoreCase,
                                          std::vector<bool>& deciding) const;

    const std::vector<ExcludeRule>& rules() const { return rules_; }
    bool empty() const { return rules_.empty(); }

  private:
    std::vector<ExcludeRule> rules_;
};

// The words for a rule in a message: "--exclude \"/sub\"", "\"!keep\" (.pboignore
// line 3)".
std::string DescribeRule(const ExcludeRule& rule);

}  // namespace pbo
