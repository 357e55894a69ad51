#include "core/entry_name.h"

#include <array>
#include <cctype>

#include "core/ascii_case.h"

namespace core {

namespace {

// The digit of a numbered device: "0" to "9", or the superscripts one to three,
// which Windows reserves too ("COM\xC2\xB9" is a serial port). A name arrives as
// UTF-8 (the tool's names) or in the system's ANSI code page (the library's), where
// the superscripts are the single bytes 0xB9, 0xB2 and 0xB3 (Windows-1252 and the
// code pages that share its upper half there); both forms are refused, since the
// rule cannot know which one it was given.
bool IsDeviceDigit(std::string_view digit) {
    auto superscript = [](unsigned char c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (digit.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(digit[0]);
        return (c >= '0' && c <= '9') || superscript(c);
    }
    return digit.size() == 2 && static_cast<unsigned char>(digit[0]) == 0xC2 &&
           superscript(static_cast<unsigned char>(digit[1]));
}

bool IsDeviceName(std::string_view component) {
    // A device name stays a device with any extension: "nul.txt" is NUL. Windows
    // also drops trailing spaces before the dot ("CON .txt").
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    // The console's own names open the console wherever they stand in a path
    // ("x\CONIN$" too), as the other device names do.
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
    for (auto d : kPlain)
        if (EqualsIgnoringCase(stem, d))
            return true;
    if (stem.size() >= 4 && (EqualsIgnoringCase(stem.substr(0, 3), "COM") ||
                             EqualsIgnoringCase(stem.substr(0, 3), "LPT")))
        return IsDeviceDigit(stem.substr(3));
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
    // Every reason reads on from the name as its subject ("it holds ...").
    if (c.back() == '.' || c.back() == ' ')
        return "holds " + Quoted(c) + ", which ends in a dot or a space";
    if (IsDeviceName(c))
        return "holds " + Quoted(c) + ", which is a device name";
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
