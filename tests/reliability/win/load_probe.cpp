// Usage: reliability_load_probe unpack ARCHIVE DESTINATION
//        reliability_load_probe compress FOLDER DESTINATION
// Runs one worker of the kvr_ex.dll beside this program, without windows, and
// prints its result, the time it took and the process's peak working set.

#include <windows.h>

// After windows.h: psapi.h uses its types without including it.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

using WorkerExport = BOOLEAN(WINAPI*)(HWND, const char*, const char*, HWND, HWND);

int main(int argc, char** argv) {
    const std::string verb = argc == 4 ? argv[1] : "";
    if (verb != "unpack" && verb != "compress") {
        std::fprintf(stderr,
                     "usage: reliability_load_probe unpack ARCHIVE DESTINATION\n"
                     "       reliability_load_probe compress FOLDER DESTINATION\n");
        return 2;
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dll = exe;
    dll = dll.substr(0, dll.rfind('\\') + 1) + "kvr_ex.dll";
    const HMODULE module = LoadLibraryA(dll.c_str());
    if (!module)
        return 2;
    const auto worker = reinterpret_cast<WorkerExport>(reinterpret_cast<void*>(
        GetProcAddress(module, verb == "unpack" ? "_DecompressPbo" : "_CompressPbo")));
    if (!worker)
        return 2;
    const std::string first = std::string(argv[2]) + '\0';
    const std::string destination = std::string(argv[3]) + '\0';
    const auto start = std::chrono::steady_clock::now();
    const bool ok = worker(nullptr, first.c_str(), destination.c_str(), nullptr, nullptr) != 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("%s %s: result %s, %lld ms, peak working set %llu MiB\n", verb.c_str(), argv[2],
                ok ? "true" : "false", static_cast<long long>(ms),
                static_cast<unsigned long long>(counters.PeakWorkingSetSize >> 20));
    FreeLibrary(module);
    return ok ? 0 : 1;
}
