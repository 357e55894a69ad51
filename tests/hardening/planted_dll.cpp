// A DLL named like a system DLL that is not a KnownDLL (bcrypt.dll), planted
// beside a program as an attacker would: when the loader takes it, it leaves a
// marker file beside itself (its own path with ".loaded" appended). It exports the
// functions Wine's crypto DLLs import from bcrypt, so that a load through them
// completes and the marker is written; each fails with STATUS_NOT_SUPPORTED.

// Lean: the full windows.h declares the real functions through wincrypt.h.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace {

constexpr LONG kNotSupported = static_cast<LONG>(0xC00000BB);

void leaveMarker(HINSTANCE self) {
    wchar_t path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::wstring marker = std::wstring(path, length) + L".loaded";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

}  // namespace

using Arg = ULONG_PTR;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        leaveMarker(self);
    return TRUE;
}

// The argument counts are the real functions' (stdcall: the callee pops them).
LONG WINAPI BCryptCloseAlgorithmProvider(Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptCreateHash(Arg, Arg, Arg, Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptDestroyHash(Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptDestroyKey(Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptDuplicateHash(Arg, Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptFinishHash(Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptGenRandom(Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptGetProperty(Arg, Arg, Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptHashData(Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptImportKeyPair(Arg, Arg, Arg, Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptOpenAlgorithmProvider(Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
LONG WINAPI BCryptVerifySignature(Arg, Arg, Arg, Arg, Arg, Arg, Arg) {
    return kNotSupported;
}
}
