#pragma once

// The files an operand of the command line names. A Linux shell expands "*" and
// "?" before the tool starts; cmd.exe and PowerShell hand "a*.pbo" over as it
// stands, and Windows file names cannot hold either character, so there the tool
// expands them itself, in any part of the path ("mods\*\addons\*.pbo").

#include <string>
#include <vector>

namespace pbo {

enum class MatchKind {
    Files,            // an archive operand: files only
    FilesAndFolders,  // a file or folder operand (add)
};

struct OperandFiles {
    // What the operand names, in byte order, each as the operand's text goes on
    // ("mods/a*.pbo" gives "mods/a1.pbo"); the operand itself when it was not
    // expanded.
    std::vector<std::string> files;
    // It held wildcards that the tool expanded; `files` may then be empty.
    bool expanded = false;
};

// Windows: the files that match `operand`, letter case ignored as Windows
// ignores it; a folder part with wildcards matches folders. "\\?\" and "\\.\"
// at its start are no wildcards. Elsewhere, and for an operand without
// wildcards, the operand itself, not expanded.
OperandFiles FilesOfOperand(const std::string& operand, MatchKind kind);

}  // namespace pbo
