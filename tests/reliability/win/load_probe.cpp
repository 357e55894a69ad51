// Usage: reliability_load_probe unpack ARCHIVE DESTINATION
//        reliability_load_probe compress FOLDER DESTINATION
//        reliability_load_probe pack FOLDER DESTINATION
// Runs one worker of the kvr_ex.dll beside this program, without windows, and
// prints its result, the time it took and the process's peak working set.

#include <windows.h>

// After windows.h: psapi.h uses its types without including it.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "loader/kvr_ex_library.h"

int main(int argc, char** argv) {
    const std::string verb = argc == 4 ? argv[1] : "";
    if (verb != "unpack" && verb != "compress" && verb != "pack") {
        std::fprintf(stderr,
                     "usage: reliability_load_probe unpack ARCHIVE DESTINATION\n"
                     "       reliability_load_probe compress FOLDER DESTINATION\n"
                     "       reliability_load_probe pack FOLDER DESTINATION\n");
        return 2;
    }
    const kvr_ex::Library library = kvr_ex::Library::besideProgram();
    const kvr_ex::WorkerFunction worker =
        library.worker(verb == "unpack"     ? kvr_ex::kDecompressExport
                       : verb == "compress" ? kvr_ex::kCompressExport
                                            : kvr_ex::kPackExport);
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
    return ok ? 0 : 1;
}
