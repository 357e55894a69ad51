#include "core/entry_name.h"

#include <array>
#include <cctype>

#include "core/ascii_case.h"

namespace core {

namespace {

bool IsDeviceName(std::string_view component) {
    // A device name stays a device with any extension: "nul.txt" is NUL. Windows
    // also drops trailing spaces before the dot ("CON .txt").
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (auto d : kPlain)
        if (EqualsIgnoringCase(stem, d))
            return true;
    if (stem.size() == 4 && (EqualsIgnoringCase(stem.substr(0, 3), "COM") ||
                             EqualsIgnoringCase(stem.substr(0, 3), "LPT"))) {
        const char digit = stem[3];
        return digit >= '1' && digit <= '9';
    }
    return false;
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// Empty when `c` may be a file or folder name; otherwise why not.
std::string ComponentProblem(std::string_view c) {
    if (c.empty())
        return "holds an empty folder name";
    if (c == "." || c == "..")
        return "holds the folder name " + Quoted(c);
    for (unsigned char ch : c) {
        if (ch < 0x20)
            return "holds a control character";
        switch (ch) {
            case '<':
            case '>':
            case '"':
            case '|':
            case '?':
            case '*':
            case '/':
            case ':':
                return std::string("holds the character '") + static_cast<char>(ch) + "'";
            default:
                break;
        }
    }
    if (c.back() == '.' || c.back() == ' ')
        return Quoted(c) + " ends in a dot or a space";
    if (IsDeviceName(c))
        return Quoted(c) + " is a device name";
    return {};
}

}  // namespace

std::string EntryNameProblem(std::string_view name) {
    if (name.empty())
        return "is empty";
    for (const std::string& part : EntryNameParts(name)) {
        std::string problem = ComponentProblem(part);
        if (!problem.empty())
            return problem;
    }
    return {};
}

bool IsSafeEntryName(std::string_view name) {
    return EntryNameProblem(name).empty();
}

std::vector<std::string> EntryNameParts(std::string_view name) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('\\', start);
        parts.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string_view EntryFolder(std::string_view name) {
    const std::size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1);
}

}  // namespace core
