#include "entry_name.h"

#include <array>
#include <cctype>

namespace pbo {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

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

bool IsSafeComponent(std::string_view c) {
    if (c.empty() || c == "." || c == "..")
        return false;
    if (c.back() == '.' || c.back() == ' ')
        return false;
    for (unsigned char ch : c) {
        if (ch < 0x20)
            return false;
        switch (ch) {
            case '<':
            case '>':
            case '"':
            case '|':
            case '?':
            case '*':
            case '/':
            case ':':
                return false;
            default:
                break;
        }
    }
    return !IsDeviceName(c);
}

}  // namespace

bool IsSafeEntryName(std::string_view name) {
    if (name.empty())
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('\\', start);
        if (!IsSafeComponent(name.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string_view EntryFolder(std::string_view name) {
    const std::size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1);
}

}  // namespace pbo
