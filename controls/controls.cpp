/*
 * Registers and unregisters the program's own window classes and shows the information dialog.
 */
#include "controls/controls.h"

#include "controls/about_scroller.h"
#include "controls/hyperlink.h"
#include "controls/info_window.h"

void RegisterControlClasses(HINSTANCE instance) {
    RegisterAboutScrollerClass();
    RegisterHyperlinkClass(instance);
}

// The instance is unused: the scroller class was registered with instance 0.
void UnregisterControlClasses(HINSTANCE) {
    UnregisterAboutScrollerClass();
}

void ShowInformationWindow(HINSTANCE instance, HWND owner) {
    // Runs the dialog modally until it ends; its result is dropped.
    DialogBoxParamA(instance, "INFO_WINDOW", owner, InfoDialogProc, 0);
}
