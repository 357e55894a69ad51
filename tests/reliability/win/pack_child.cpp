// Usage: reliability_pack_child SOURCE_FOLDER DESTINATION_FOLDER
// Packs with _CompressPbo of the kvr_ex.dll beside this program, without windows,
// so that a test can end the process at any moment of the pack. Exit code 0 when
// the library returned true, 1 when false, 2 on a usage or loading error.

#include <windows.h>

#include <cstdio>
#include <string>

using WorkerExport = BOOLEAN(WINAPI*)(HWND, const char*, const char*, HWND, HWND);

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reliability_pack_child SOURCE_FOLDER DESTINATION_FOLDER\n");
        return 2;
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dll = exe;
    dll = dll.substr(0, dll.rfind('\\') + 1) + "kvr_ex.dll";
    const HMODULE module = LoadLibraryA(dll.c_str());
    if (!module)
        return 2;
    const auto compress = reinterpret_cast<WorkerExport>(
        reinterpret_cast<void*>(GetProcAddress(module, "_CompressPbo")));
    if (!compress)
        return 2;
    const std::string source = std::string(argv[1]) + '\0';
    const std::string destination = std::string(argv[2]) + '\0';
    const bool packed =
        compress(nullptr, source.c_str(), destination.c_str(), nullptr, nullptr) != 0;
    FreeLibrary(module);
    return packed ? 0 : 1;
}
