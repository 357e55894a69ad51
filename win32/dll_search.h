#pragma once

// Where DLLs loaded by name may come from: the system folder only.
//
// By default Windows looks for a DLL named without a path in the program's own
// folder first. A program started from a Downloads folder therefore loads any
// `uxtheme.dll` or `version.dll` that was saved beside it, and an elevated one runs
// that code as administrator. The KnownDLLs (kernel32, user32, gdi32, advapi32,
// shell32, comdlg32, ole32, msvcrt, ...) always come from the system folder;
// everything else a program names must be restricted by the program itself.
//
// What no program can restrict: the DLLs its own import table names are loaded
// before its first instruction runs, and so are their dependencies (on Windows
// before 10 1607 also those of system DLLs, which the loader looks for beside the
// program). That is why a program that calls RestrictDllSearch names only
// KnownDLLs in its import table and binds anything else at run time through
// LoadSystemLibrary.

#include <windows.h>

#include "win32/unique_handle.h"

namespace win32 {

// Makes every later load by name search the system folder only: the default
// directories become LOAD_LIBRARY_SEARCH_SYSTEM32 (Windows 8, or 7 and Vista with
// KB2533623), the current folder is taken out of the search (SetDllDirectoryA("")),
// and SearchPathA looks in the current folder last, for good. Functions a system
// lacks are passed over. Call it first thing in main, before anything may load a
// DLL by name.
void RestrictDllSearch();

// Loads the system DLL `name` (a plain file name) from the system folder: through
// LOAD_LIBRARY_SEARCH_SYSTEM32 where the system has it, so that side-by-side
// redirection (the common controls of the program's manifest) still applies, else
// by the full path in the system folder. Empty on failure.
ModuleHandle LoadSystemLibrary(const char* name);

// The export `name` of `module` as a function of type Function; null when the
// module is empty or lacks it. Through void*: FARPROC's declared type says nothing
// of the real one.
template <class Function>
Function ExportOf(HMODULE module, const char* name) {
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace win32
