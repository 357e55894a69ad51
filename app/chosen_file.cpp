#include "chosen_file.h"

#include <algorithm>

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view FileNameOf(std::string_view path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string_view::npos ? path : path.substr(end + 1);
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1);
}

bool ChosenFileMatches(std::string_view chosen_path, std::string_view archive_name) {
    const std::string_view name = FileNameOf(chosen_path);
    return std::ranges::equal(name, archive_name,
                              [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool ChosenPathFits(std::string_view chosen_path) {
    return chosen_path.size() <= kMaxLibraryPath;
}
