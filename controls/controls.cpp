#include "controls.h"

void RegisterControlClasses(HINSTANCE) {}
void UnregisterControlClasses(HINSTANCE) {}
void ShowInformationWindow(HINSTANCE, HWND) {}
