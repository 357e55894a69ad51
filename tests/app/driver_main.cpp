// Usage: patch_run_driver SCENARIO --patcher EXE --manifest TXT --no-compress-dll DLL
//                         --output DIR [--megabytes-per-archive N] [--addon DIR]
//                         [--payloads DIR] [--limit-seconds N]
//        patch_run_driver --list
// Drives the patcher through one patch run as a user would, on the current
// display: builds an add-on folder under DIR\SCENARIO, presses "Apply patch",
// answers each open-file dialog, records and closes every message box, records
// the status line, and checks the archives and temporary folders afterwards.
// With --addon the archives already in DIR are patched instead (scenario
// demo_run). --payloads names the files of an author's own manifest (scenario
// author_patch). Exit code 0 when every expectation held, 1 when one failed, 2 on bad
// arguments, 3 when the watchdog ended a run that took too long.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks.h"
#include "scenarios.h"
#include "win32/unique_handle.h"
#include "wine_path.h"

namespace {

// Ends the driver and the patcher (a child of a process that ends is not ended
// by Windows) when the whole scenario overruns: no test may hang.
class Watchdog {
  public:
    Watchdog(DWORD milliseconds, HANDLE job)
        : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          milliseconds_(milliseconds),
          job_(job),
          thread_(CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr)) {}
    ~Watchdog() {
        SetEvent(stop_.get());
        WaitForSingleObject(thread_.get(), INFINITE);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    static DWORD WINAPI Watch(void* self) {
        auto* watchdog = static_cast<Watchdog*>(self);
        if (WaitForSingleObject(watchdog->stop_.get(), watchdog->milliseconds_) == WAIT_OBJECT_0)
            return 0;
        std::printf("FAILED: watchdog: the scenario took more than %lu s\n",
                    static_cast<unsigned long>(watchdog->milliseconds_ / 1000));
        std::fflush(stdout);
        TerminateJobObject(watchdog->job_, 99);
        TerminateProcess(GetCurrentProcess(), 3);
        return 0;
    }

    win32::KernelHandle stop_;
    DWORD milliseconds_;
    HANDLE job_;
    win32::KernelHandle thread_;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: patch_run_driver SCENARIO --patcher EXE --manifest TXT "
                 "--no-compress-dll DLL --output DIR [--megabytes-per-archive N] [--addon DIR] "
                 "[--payloads DIR] [--limit-seconds N]\n"
                 "       patch_run_driver --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const auto& scenario : e2e::Scenarios())
            std::printf("%-26s %s\n", scenario.name.data(), scenario.what.data());
        return 0;
    }
    if (argc < 2)
        return Usage();
    const std::string_view name = argv[1];
    e2e::DriverSettings settings;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--patcher")
            settings.patcher = support::WindowsPathFromWine(value);
        else if (option == "--manifest")
            settings.manifest = support::WindowsPathFromWine(value);
        else if (option == "--no-compress-dll")
            settings.noCompressDll = support::WindowsPathFromWine(value);
        else if (option == "--output")
            settings.output = support::WindowsPathFromWine(value);
        else if (option == "--payloads")
            settings.payloads = support::WindowsPathFromWine(value);
        else if (option == "--addon")
            settings.addon = support::WindowsPathFromWine(value);
        else if (option == "--limit-seconds")
            settings.limitMs = static_cast<DWORD>(std::atoi(value.c_str())) * 1000;
        else if (option == "--megabytes-per-archive")
            settings.bytesPerArchive = static_cast<std::size_t>(std::atof(value.c_str()) * 1048576);
        else
            return Usage();
    }
    if (settings.patcher.empty() || settings.manifest.empty() || settings.output.empty())
        return Usage();

    // Every patcher the driver starts goes into this job, which ends them all
    // when the driver ends, however it ends. The driver stays outside it: a job
    // that ends its own holder would also overwrite the driver's exit code.
    win32::KernelHandle job(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    settings.job = job.get();

    for (const auto& scenario : e2e::Scenarios()) {
        if (scenario.name != name)
            continue;
        std::printf("scenario %s: %s\n", scenario.name.data(), scenario.what.data());
        std::fflush(stdout);
        e2e::Checks checks;
        {
            Watchdog watchdog(settings.limitMs, job.get());
            scenario.run(settings, checks);
        }
        std::printf("%s: %s\n", scenario.name.data(),
                    checks.Failures().empty() ? "passed" : "FAILED");
        return checks.Failures().empty() ? 0 : 1;
    }
    std::fprintf(stderr, "no scenario named %s\n", name.data());
    return Usage();
}
