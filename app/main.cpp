#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include "controls.h"
#include "folders.h"
#include "main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RegisterControlClasses(instance);
    RecordFolders();
    // The template names msctls_progress32; nothing registers that class unless
    // comctl32 is asked to before the dialog is created.
    INITCOMMONCONTROLSEX common_controls{sizeof common_controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&common_controls);
    DialogBoxParamA(instance, "MAIN_WINDOW", nullptr, MainWindowProc, 0);
    UnregisterControlClasses(instance);
    return 0;
}
