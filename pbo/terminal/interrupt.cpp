#include "terminal/interrupt.h"

#include <signal.h>

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pbo {

namespace {

// The one process-wide state a signal handler may touch; read by the encoding
// threads as well, hence a lock-free atomic rather than a sig_atomic_t.
// kInterrupt or kOutputClosed once the work is to stop.
std::atomic<int> interruptArrived{0};
constexpr int kInterrupt = 1;
constexpr int kOutputClosed = 2;
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (interruptArrived)
        return FALSE;  // the second Ctrl-C: the default handler ends the process
    interruptArrived = kInterrupt;
    return TRUE;
}
#else
extern "C" void OnSignal(int) {
    interruptArrived = kInterrupt;
}
#endif

}  // namespace

void InstallInterruptHandlers() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the handler runs once; a second signal takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

void ThrowIfInterrupted() {
    if (interruptArrived.load(std::memory_order_relaxed) != 0)
        throw Interrupted{};
}

void StopForClosedOutput() {
    int none = 0;
    interruptArrived.compare_exchange_strong(none, kOutputClosed);
}

bool StoppedForClosedOutput() {
    return interruptArrived.load() == kOutputClosed;
}

}  // namespace pbo
