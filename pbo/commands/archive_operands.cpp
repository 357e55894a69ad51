/*
 * Resolves command operands, which may be wildcard patterns, into file names through
 * FilesOfOperand, and reports each pattern that matches nothing. ExpandOperands gathers every
 * match, for commands that take many files. OneArchive requires exactly one match and refuses
 * several, naming them rather than picking one.
 */
#include "commands/archive_operands.h"

#include "disk/native_names.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// The most matches a refusal names before it counts the rest.
constexpr std::size_t kNamedMatches = 5;

}  // namespace

void ReportNoMatch(const std::string& pattern) {
    ReportError(PathFromUtf8(pattern), "no file matches this pattern");
}

std::vector<std::string> ExpandOperands(const std::vector<std::string>& operands, MatchKind kind,
                                        bool& unmatched) {
    std::vector<std::string> files;
    for (const auto& operand : operands) {
        auto named = FilesOfOperand(operand, kind);
        if (named.files.empty()) {
            ReportNoMatch(operand);
            // The loop goes on after a miss so that every unmatched pattern is reported in one
            // run. The caller turns the flag into the exit code.
            unmatched = true;
        }
        files.insert(files.end(), named.files.begin(), named.files.end());
    }
    return files;
}

bool OneArchive(const std::string& operand, std::string_view command, std::string& archive) {
    const auto named = FilesOfOperand(operand, MatchKind::Files);
    if (named.files.empty()) {
        ReportNoMatch(operand);
        return false;
    }
    // The list is capped at kNamedMatches names. For example, seven matches print the first five
    // and then ", 2 more".
    if (named.files.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < named.files.size() && i < kNamedMatches; ++i)
            names += (i == 0 ? "" : ", ") + EscapedName(named.files[i]);
        if (named.files.size() > kNamedMatches)
            names += ", " + std::to_string(named.files.size() - kNamedMatches) + " more";
        ReportError(PathFromUtf8(operand),
                    "matches " + Counted(named.files.size(), "archive", "archives") + " (" + names +
                        "); " + std::string(command) + " takes one");
        return false;
    }
    archive = named.files.front();
    return true;
}

}  // namespace pbo
