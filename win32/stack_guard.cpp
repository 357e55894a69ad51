// The stack protector's guard value and its failure handlers, linked into every
// Windows binary in place of the compiler runtime's (libssp's ssp.o). That one
// seeds the guard in a constructor through CryptAcquireContext, which loads
// advapi32's crypto providers, bcrypt and crypt32 by name before main: a DLL
// planted beside the program would run inside it. This file seeds the guard from
// values the process already has, as MSVC's __security_init_cookie does, so no DLL
// is loaded for it; the fortified string functions still come from libssp.a
// (memcpy-chk.o and its siblings need nothing but __chk_fail and msvcrt).
//
// The file is compiled without the stack protector: the seeding function must not
// check a guard it changes while its own frame is live. It runs as the first
// constructor, called from the C runtime's start-up code, which is not protected
// either, so no protected frame is live when the value changes.

#include <windows.h>

#include <intrin.h>

#include <cstdint>

extern "C" {

// Pointer-sized, as the compiler reads it in every protected function's prologue
// and epilogue. The start value only guards what runs before the constructor below
// (nothing of ours); it is never the value a run checks against.
std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x2B992DDFA232F0C5ull);

[[noreturn]] void __stack_chk_fail();
[[noreturn]] void __stack_chk_fail_local();
[[noreturn]] void __chk_fail();
}

namespace {

// Ends the process at once, without unwinding, running handlers or showing a box:
// the stack is not to be trusted. __fastfail where the system has it (Windows 8 and
// later: the error report names the cause), otherwise TerminateProcess with the
// same status, as MSVC's __report_gsfailure does.
[[noreturn]] void failFast(unsigned code) {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
        __asm__ volatile("int $0x29" : : "c"(code) : "memory");
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_trap();
}

// splitmix64's finaliser: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ull;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBull;
    value ^= value >> 31;
    return value;
}

std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
    return mix(seed ^ value);
}

// The sources MSVC's cookie takes, all answered from the process itself or the
// shared user data page: the time, the process and thread ids, the tick count, the
// performance counter and the address of a stack variable (ASLR moves the stack),
// with the processor's time stamp counter on top.
__attribute__((constructor(101))) void seedStackGuard() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);

    std::uint64_t seed = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    seed = combine(seed, (std::uint64_t{GetCurrentProcessId()} << 32) | GetCurrentThreadId());
    seed = combine(seed, GetTickCount64());
    seed = combine(seed, static_cast<std::uint64_t>(counter.QuadPart));
    seed = combine(seed, reinterpret_cast<std::uintptr_t>(&seed));
    seed = combine(seed, __rdtsc());

    auto guard = static_cast<std::uintptr_t>(seed ^ (seed >> 32));
    // A zero guard would let a zero-filled overflow pass; the start value is known.
    if (guard == 0 || guard == __stack_chk_guard)
        guard = ~guard ^ static_cast<std::uintptr_t>(0x5A5A5A5A5A5A5A5Aull);
    __stack_chk_guard = guard;
}

}  // namespace

extern "C" {

void __stack_chk_fail() {
    failFast(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}

void __stack_chk_fail_local() {
    failFast(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}

// Called by _FORTIFY_SOURCE's checks (the inline ones in the headers and libssp's
// __memcpy_chk and siblings) when a copy would overrun its buffer.
void __chk_fail() {
    failFast(FAST_FAIL_RANGE_CHECK_FAILURE);
}
}
