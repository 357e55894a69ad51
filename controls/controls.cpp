#include "controls.h"

#include "about_scroller.h"
#include "hyperlink.h"
#include "info_window.h"

void RegisterControlClasses(HINSTANCE instance) {
    RegisterAboutScrollerClass();
    RegisterHyperlinkClass(instance);
}

void UnregisterControlClasses(HINSTANCE) {
    UnregisterAboutScrollerClass();
}

void ShowInformationWindow(HINSTANCE instance, HWND owner) {
    DialogBoxParamA(instance, "INFO_WINDOW", owner, InfoDialogProc, 0);
}
