/*
 * Keeps exclude rules in the order they are added, from single patterns or from the lines of a
 * file. The latest matching rule decides, and a rule starting with "!" brings a path back.
 * leavingOut tries every folder on a path before the path itself, so an excluded folder leaves out
 * all beneath it, and it marks which rules took part.
 */
#include "disk/exclude_rules.h"

#include "disk/name_pattern.h"

namespace pbo {

// "!" makes the rule bring back what it matches; "\!" and "\#" drop the "\" and keep the sign, so
// "\#x" becomes the pattern "#x".
void ExcludeRules::addPattern(std::string_view text, std::string origin) {
    ExcludeRule rule;
    rule.origin = std::move(origin);
    if (!text.empty() && text[0] == '!') {
        rule.bringsBack = true;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '\\' && (text[1] == '!' || text[1] == '#')) {
        // As in .gitignore; "\" otherwise separates folder names.
        text.remove_prefix(1);
    }
    rule.pattern = std::string(text);
    rules_.push_back(std::move(rule));
}

void ExcludeRules::addLines(std::string_view text, std::string_view fileLabel) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        addPattern(line, std::string(fileLabel) + " line " + std::to_string(lineNumber));
    }
}

// Scans from the last rule back, so the most recently added match wins.
std::optional<std::size_t> ExcludeRules::decidingRule(std::string_view path, bool isFolder,
                                                      bool ignoreCase) const {
    for (std::size_t i = rules_.size(); i-- > 0;)
        if (MatchesItem(rules_[i].pattern, path, isFolder, ignoreCase))
            return i;
    return std::nullopt;
}

bool ExcludeRules::excludes(std::string_view path, bool isFolder, bool ignoreCase) const {
    const auto rule = decidingRule(path, isFolder, ignoreCase);
    return rule && !rules_[*rule].bringsBack;
}

// For "a/b/c" it checks "a" and "a/b" as folders, then "a/b/c" with isFolder. It returns the first
// prefix excluded by a rule that is not "!". `deciding` is only grown, never cleared, so marks add
// up across calls.
std::optional<std::size_t> ExcludeRules::leavingOut(std::string_view path, bool isFolder,
                                                    bool ignoreCase,
                                                    std::vector<bool>& deciding) const {
    deciding.resize(rules_.size(), false);
    for (std::size_t end = 0;; ++end) {
        end = path.find_first_of("\\/", end);
        const bool last = end == std::string_view::npos;
        const auto rule = decidingRule(path.substr(0, end), last ? isFolder : true, ignoreCase);
        if (rule) {
            deciding[*rule] = true;
            if (!rules_[*rule].bringsBack)
                return rule;
        }
        if (last)
            return std::nullopt;
    }
}

// Gives `--exclude "*.bak"` for a command-line rule and `"!x" (origin)` for a rule read from a
// file.
std::string DescribeRule(const ExcludeRule& rule) {
    std::string text = rule.origin == "--exclude" ? "--exclude \"" : "\"";
    text += rule.bringsBack ? "!" : "";
    text += rule.pattern;
    text += '"';
    if (rule.origin != "--exclude")
        text += " (" + rule.origin + ")";
    return text;
}

}  // namespace pbo
