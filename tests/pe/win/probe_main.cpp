// A program whose resources the test rewrites: `pe_probe TYPE NAME` writes the bytes
// of its own resource of that type and name to standard output, found as the patcher
// finds its payloads (FindResourceA, LoadResource), and exits 0; 3 when there is none.

#include <windows.h>

#include <cstdio>

#include "win32/resource_bytes.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const auto bytes = win32::ResourceBytes(nullptr, argv[2], argv[1]);
    if (!bytes)
        return 3;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    const auto size = static_cast<DWORD>(bytes->size());
    return size == 0 || (WriteFile(out, bytes->data(), size, &written, nullptr) && written == size)
               ? 0
               : 4;
}
