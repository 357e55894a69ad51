#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include "app/folders.h"
#include "app/main_window.h"
#include "controls/controls.h"
#include "win32/dll_search.h"

namespace {

// comctl32 is not a KnownDLL: named in the import table it would be looked for
// beside the program before main could restrict the search. It is bound here
// instead, from the system folder (or the side-by-side copy that the program's
// manifest asks for), and stays loaded for the program's lifetime, since the
// progress bar class lives in it.
//
// The theme DLLs it loads by name are not KnownDLLs either. They are loaded from
// the system folder first, so that comctl32 finds them loaded: where the search
// cannot be restricted (Windows 7 and Vista without KB2533623) its own loads by
// name would look beside the program first.
struct CommonControls {
    win32::ModuleHandle theme = win32::LoadSystemLibrary("uxtheme.dll");
    win32::ModuleHandle composition = win32::LoadSystemLibrary("dwmapi.dll");
    win32::ModuleHandle library = win32::LoadSystemLibrary("comctl32.dll");
};

CommonControls LoadCommonControls() {
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    CommonControls controls;
    // The template names msctls_progress32; nothing registers that class unless
    // comctl32 is asked to before the dialog is created.
    if (const auto init =
            win32::ExportOf<InitFunction>(controls.library.get(), "InitCommonControlsEx")) {
        const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
        init(&classes);
    }
    return controls;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    win32::RestrictDllSearch();
    const CommonControls commonControls = LoadCommonControls();
    RegisterControlClasses(instance);
    patcher::RecordFolders();
    DialogBoxParamA(instance, "MAIN_WINDOW", nullptr, patcher::MainWindowProc, 0);
    UnregisterControlClasses(instance);
    return 0;
}
