// The form in which the Windows build hands paths to the system (disk/system_path.h).
// Wine takes long paths in either form, so the tool's runs under Wine cannot tell
// whether a call got the "\\?\" form; these cases pin the form itself down.
#include "disk/system_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

namespace pbo {
namespace {

std::wstring CurrentFolder() {
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

struct Mapping {
    const char* label;
    const wchar_t* given;
    const wchar_t* system;
};

// Cases named by their label in gtest's output, not by their bytes.
void PrintTo(const Mapping& mapping, std::ostream* out) {
    *out << mapping.label;
}

class SystemPathOf : public ::testing::TestWithParam<Mapping> {};

TEST_P(SystemPathOf, IsTheFullPathPassedOnUnparsed) {
    EXPECT_EQ(SystemPath(GetParam().given).native(), GetParam().system);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SystemPathOf,
    ::testing::Values(
        // A drive path, "/" turned to "\", "." and ".." resolved, no "\" at its end.
        Mapping{"drive", L"C:\\mods\\m.pbo", L"\\\\?\\C:\\mods\\m.pbo"},
        Mapping{"slashes_and_dots", L"C:/mods/sub/../m.pbo", L"\\\\?\\C:\\mods\\m.pbo"},
        Mapping{"trailing_separators", L"C:\\mods\\.\\out\\\\", L"\\\\?\\C:\\mods\\out"},
        // A drive's root keeps its "\".
        Mapping{"drive_root", L"C:\\", L"\\\\?\\C:\\"},
        Mapping{"drive_root_slash", L"C:/", L"\\\\?\\C:\\"},
        // A share: "\\?\UNC\server\share\...", its root kept whole.
        Mapping{"share", L"\\\\server\\share\\mods\\m.pbo",
                L"\\\\?\\UNC\\server\\share\\mods\\m.pbo"},
        Mapping{"share_slashes", L"//server/share/mods/", L"\\\\?\\UNC\\server\\share\\mods"},
        Mapping{"share_root", L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"},
        // Already in the system's form, or a device: as given.
        Mapping{"unparsed_drive", L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
        Mapping{"unparsed_share", L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
        // Without the "\" at its end, but for a root's.
        Mapping{"unparsed_trailing", L"\\\\?\\C:\\mods\\m\\", L"\\\\?\\C:\\mods\\m"},
        Mapping{"unparsed_drive_root", L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
        Mapping{"unparsed_share_trailing", L"\\\\?\\UNC\\server\\share\\a\\\\",
                L"\\\\?\\UNC\\server\\share\\a"},
        Mapping{"unparsed_share_root", L"\\\\?\\UNC\\server\\share\\",
                L"\\\\?\\UNC\\server\\share\\"},
        Mapping{"pipe", L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        Mapping{"nul_device", L"NUL", L"\\\\.\\NUL"}, Mapping{"empty", L"", L""}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(SystemPath, MakesARelativePathFullFromTheCurrentFolder) {
    EXPECT_EQ(SystemPath(L"sub/m.pbo").native(), L"\\\\?\\" + CurrentFolder() + L"\\sub\\m.pbo");
    EXPECT_EQ(SystemPath(L".").native(), L"\\\\?\\" + CurrentFolder());
}

TEST(SystemPath, KeepsEveryCharacterOfAPathFarPastMaxPath) {
    std::wstring relative;
    for (int i = 0; i < 8; ++i)
        relative += std::wstring(200, static_cast<wchar_t>(L'a' + i)) + L"/";
    relative += L"config.cpp";
    std::wstring expected = relative;
    for (auto& c : expected)
        c = c == L'/' ? L'\\' : c;
    EXPECT_EQ(SystemPath(relative).native(), L"\\\\?\\" + CurrentFolder() + L"\\" + expected);
}

}  // namespace
}  // namespace pbo
