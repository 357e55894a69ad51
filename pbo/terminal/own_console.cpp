#include "terminal/own_console.h"

#ifdef _WIN32
#include <windows.h>

#include <iostream>
#endif

namespace pbo {

#ifdef _WIN32

namespace {

bool IsConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

bool OnConsoleOfItsOwn() {
    // Two slots: the count alone tells one process from more (0 is no console).
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1 && IsConsole(STD_INPUT_HANDLE) &&
           IsConsole(STD_OUTPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
}

void WaitForKeyPress() {
    // Dropped before the question, so that a key pressed after it always counts.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Ctrl-C too is a key here, not an interrupt that the handler would swallow.
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode))
        SetConsoleMode(input, mode & ~DWORD{ENABLE_PROCESSED_INPUT});
    FlushConsoleInputBuffer(input);
    std::cout.flush();
    std::cerr << "Press any key to close this window.\n";
    std::cerr.flush();
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return;
}

#else

bool OnConsoleOfItsOwn() {
    return false;
}

void WaitForKeyPress() {}

#endif

}  // namespace pbo
