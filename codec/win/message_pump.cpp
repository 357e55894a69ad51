/*
 * Empties the calling thread's queue with PeekMessageA, translating and dispatching each message,
 * until no message waits or WM_QUIT appears.
 */
#include "win/message_pump.h"

#include <windows.h>

namespace kvr {

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace kvr
