// Usage: hold_file.exe MODE FILE READY
// Holds FILE as another program would while the test runs pbo on it, then ends
// once READY (a file it makes when the hold is in place) is removed, or after two
// minutes. MODE: "open" as a game holds its archives (read, others may read but
// not write, rename or remove it); "alone" opened with no sharing at all.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: hold_file.exe open|alone FILE READY\n", stderr);
        return 2;
    }
    const bool alone = std::wcscmp(argv[1], L"alone") == 0;
    const HANDLE file = CreateFileW(argv[2], GENERIC_READ, alone ? 0 : FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    const HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(ready);
    for (int waited = 0; waited < 2400 && GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES;
         ++waited)
        Sleep(50);
    CloseHandle(file);
    return 0;
}
