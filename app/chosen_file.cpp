/*
 * Checks the user's chosen file before use: its last path component must equal the archive name,
 * ignoring ASCII case, and the whole path must fit the codec library's length limit.
 */
#include "app/chosen_file.h"

#include <algorithm>

#include "kvr_ex.h"
#include "win32/path_text.h"

namespace patcher {

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool ChosenFileMatches(std::string_view chosenPath, std::string_view archiveName) {
    const std::string_view name = win32::LastComponent(chosenPath);
    // Names of different lengths never match, and bytes outside a to z must be identical.
    return std::ranges::equal(name, archiveName,
                              [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool ChosenPathFits(std::string_view chosenPath) {
    return chosenPath.size() <= kvr_ex::kMaxPathText;
}

}  // namespace patcher
