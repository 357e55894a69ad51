/*
 * Converts names between the tool's UTF-8 and the system's own form, checks that UTF-8 is well
 * formed, and builds the case-folded key that names compare by. On Windows each conversion makes
 * two calls, MultiByteToWideChar or WideCharToMultiByte, and folding goes to UTF-16, is
 * capitalized by CharUpperBuffW and comes back. Elsewhere a path's bytes are already the name, and
 * folding is done here with a small table of capitals over one- and two-byte characters.
 * IsValidUtf8 is shared by both builds.
 */
#include "disk/native_names.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pbo {

namespace fs = std::filesystem;

// Walks one character at a time. The lead byte gives the length and its payload bits, each
// continuation byte shifts in six more, and the decoded point is then checked. Example: E2 82 AC
// has length 3 and starts at 0x2; 0x82 and 0xAC shift in to give 0x20AC, which passes.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t point = byte;
        if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            point = byte & 0x07u;
        } else if (byte >= 0xE0) {
            length = 3;
            point = byte & 0x0Fu;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            point = byte & 0x1Fu;
        } else if (byte >= 0x80) {
            // A lone continuation byte (0x80 to 0xBF), or the leads 0xC0 and 0xC1, which could
            // only begin an overlong two-byte form, fails at once.
            return false;
        }
        // A sequence cut short by the end of the text fails here rather than being read past the
        // end.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        // Two-byte overlong forms are already excluded by the 0xC2 lower bound on their lead, so
        // only three- and four-byte forms need this point check.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

#ifdef _WIN32

std::wstring Utf16FromUtf8(const std::string& text) {
    // Empty input returns at once, without calling the system.
    if (text.empty())
        return {};
    // The first call, given no buffer, returns the count of UTF-16 units needed; the second fills
    // a string of exactly that size.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8FromUtf16(const std::wstring& wide) {
    if (wide.empty())
        return {};
    // Same two-call pattern: the first call sizes the UTF-8 bytes, the second writes them.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(Utf16FromUtf8(text));
}

std::string Utf8FromPath(const fs::path& path) {
    return Utf8FromUtf16(path.wstring());
}

// On this system a name survives the trip through UTF-16 unchanged exactly when it is valid UTF-8,
// so validity alone decides.
bool HoldsNameExactly(std::string_view name) {
    return IsValidUtf8(name);
}

std::string CaseFoldedName(std::string_view name) {
    std::wstring wide = Utf16FromUtf8(std::string(name));
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    // The key comes back as UTF-8, so two names' keys compare as plain bytes.
    return Utf8FromUtf16(wide);
}

#else

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(text);
}

std::string Utf8FromPath(const fs::path& path) {
    return path.string();
}

bool HoldsNameExactly(std::string_view) {
    return true;
}

namespace {

// The capital of a small letter of the alphabets Windows folds in file names that
// modders meet most (Latin, Greek, Cyrillic), by the simple case mapping; any
// other character stands for itself.
char32_t Capital(char32_t c) {
    // Example: 0x61 gives 0x41 and 0xE9 gives 0xC9; 0xF7 is excluded from that block and stands
    // for itself.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // In these blocks each small letter sits at the odd point just after its capital, so clearing
    // the low bit gives the capital: 0x101 gives 0x100. An even point is already a capital and is
    // kept.
    const bool pairedEvenUpper =
        (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (pairedEvenUpper)
        return c & ~char32_t{1};
    const bool pairedOddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In these blocks the capital comes first, at an odd point, so an even point steps down by
    // one: 0x13A gives 0x139.
    if (pairedOddUpper && c % 2 == 0)
        return c - 1;
    if ((c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x44F))
        return c == 0x3C2 ? 0x3A3 : c - 0x20;  // final sigma is a sigma
    // This block's capitals lie 0x50 below: 0x451 gives 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

// Every point CaseFoldedName passes here is below 0x800, because its inputs are and Capital yields
// at most 0x3A3. So the three-byte branch is not reached from it.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string CaseFoldedName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    // Bytes of three- and four-byte characters pass through one at a time unchanged, as does a
    // two-byte lead with no continuation byte after it.
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // Only one- and two-byte characters and the three-byte ones below U+0800
        // have capitals here; every other byte is kept as it stands.
        if (lead < 0x80) {
            folded += static_cast<char>(Capital(lead));
            ++i;
        } else if (lead >= 0xC2 && lead < 0xE0 && i + 1 < name.size() &&
                   (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            // Five payload bits of the lead, shifted left by 6, plus six of the continuation byte:
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, whose capital 0xC9 is written back as C3 89.
            const char32_t c =
                (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
            AppendUtf8(folded, Capital(c));
            i += 2;
        } else {
            folded += name[i++];
        }
    }
    return folded;
}

#endif

}  // namespace pbo
