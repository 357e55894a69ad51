#include "win32/dll_search.h"

#include <string>

namespace win32 {

namespace {

// Declared here rather than taken from the headers: the program must also start on
// systems whose kernel32 lacks them, so they are never imported, only looked up.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetSearchPathModeFunction = BOOL(WINAPI*)(DWORD);

constexpr DWORD kSearchSystem32 = 0x00000800;       // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kSafeSearchMode = 0x00000001;       // BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE
constexpr DWORD kSearchModePermanent = 0x00008000;  // BASE_SEARCH_PATH_PERMANENT

// kernel32 is a KnownDLL and already mapped into every process: asking for it by
// name cannot load anything.
HMODULE Kernel32() {
    return GetModuleHandleA("kernel32.dll");
}

bool SearchRestrictedToSystem32() {
    return ExportOf<SetDefaultDllDirectoriesFunction>(Kernel32(), "SetDefaultDllDirectories") !=
           nullptr;
}

}  // namespace

void RestrictDllSearch() {
    if (const auto setDefault =
            ExportOf<SetDefaultDllDirectoriesFunction>(Kernel32(), "SetDefaultDllDirectories"))
        setDefault(kSearchSystem32);
    SetDllDirectoryA("");
    if (const auto setMode = ExportOf<SetSearchPathModeFunction>(Kernel32(), "SetSearchPathMode"))
        setMode(kSafeSearchMode | kSearchModePermanent);
}

ModuleHandle LoadSystemLibrary(const char* name) {
    if (SearchRestrictedToSystem32())
        return ModuleHandle(LoadLibraryExA(name, nullptr, kSearchSystem32));
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return ModuleHandle();
    const std::string path = std::string(folder, length) + "\\" + name;
    return ModuleHandle(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace win32
