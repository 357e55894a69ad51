#include "win32/dll_search.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "text_files.h"
#include "win32/folder_ops.h"

namespace {

// planted_marker.dll, built beside this program, stands for a DLL saved into a
// Downloads folder beside an installer: it leaves "<its path>.loaded" when loaded.
// Plain LoadLibraryA finds it there until the search is restricted, and no load by
// name finds it afterwards, while system DLLs still load.
//
// What Wine cannot show: its own user32 and display driver load uxtheme.dll and
// version.dll by name before main, and its built-in DLLs' delay loads ignore the
// restriction, so a marker of those names beside the patcher is loaded under Wine
// whatever the patcher does (on Windows user32 is a KnownDLL and nothing runs
// before the program's entry but its imports).
TEST(DllSearch, APlantedDllIsFoundBesideTheProgramOnlyUntilTheSearchIsRestricted) {
    const std::string marker = win32::ProgramFolder() + "planted_marker.dll.loaded";
    DeleteFileA(marker.c_str());
    {
        const win32::ModuleHandle before(LoadLibraryA("planted_marker.dll"));
        ASSERT_TRUE(before) << "the planted DLL is found beside the program by default";
    }
    ASSERT_TRUE(FileExists(marker));
    ASSERT_TRUE(DeleteFileA(marker.c_str()));

    win32::RestrictDllSearch();
    EXPECT_FALSE(win32::ModuleHandle(LoadLibraryA("planted_marker.dll")));
    EXPECT_FALSE(win32::ModuleHandle(LoadLibraryExA("planted_marker.dll", nullptr, 0)));
    EXPECT_FALSE(win32::LoadSystemLibrary("planted_marker.dll"));
    EXPECT_FALSE(FileExists(marker)) << "loaded after the search was restricted";

    const win32::ModuleHandle comctl32 = win32::LoadSystemLibrary("comctl32.dll");
    ASSERT_TRUE(comctl32);
    EXPECT_NE(win32::ExportOf<void*>(comctl32.get(), "InitCommonControlsEx"), nullptr);
    EXPECT_EQ(win32::ExportOf<void*>(comctl32.get(), "NoSuchExport"), nullptr);
}

}  // namespace
