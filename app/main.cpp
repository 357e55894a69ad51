#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include "app/folders.h"
#include "app/main_window.h"
#include "controls/controls.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RegisterControlClasses(instance);
    patcher::RecordFolders();
    // The template names msctls_progress32; nothing registers that class unless
    // comctl32 is asked to before the dialog is created.
    INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&commonControls);
    DialogBoxParamA(instance, "MAIN_WINDOW", nullptr, patcher::MainWindowProc, 0);
    UnregisterControlClasses(instance);
    return 0;
}
