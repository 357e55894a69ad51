// pbo: lists, unpacks, packs and verifies .pbo archives from the command line.

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "command_line.h"
#include "disk/command_line_words.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/interrupt.h"
#include "terminal/own_console.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"
#include "terminal/standard_output.h"
#ifdef _WIN32
#include "win32/dll_search.h"
#endif

namespace {

// The command line run, with the last word on whatever stopped it.
int RunGuarded(int argc, char** argv) {
    using namespace pbo;
    try {
        return RunCommandLine(CommandLineWords(argc, argv, TakesText));
    } catch (const Interrupted&) {
        // Every temporary file was removed and the bar cleared on the way here.
        if (StoppedForClosedOutput())
            return kExitOutputClosed;
        ReportNote("interrupted");
        return kExitInterrupted;
    } catch (const std::bad_alloc&) {
        ReportNote("out of memory");
        return kExitFailure;
    } catch (const std::exception& error) {
        // A failure no command foresaw still gets a message and exit 2, not an abort.
        ReportNote(std::string("cannot go on: ") + error.what());
        return kExitFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    win32::RestrictDllSearch();
#endif
    using namespace pbo;
    // Started from Explorer (a double click, items dropped on pbo.exe), the window
    // would close with the tool before its messages were read.
    const bool keepWindowOpen = OnConsoleOfItsOwn();
    InstallInterruptHandlers();
    // Output in blocks, a console written as UTF-16; what is left goes out at the end.
    const StandardStreams streams;
    int code = RunGuarded(argc, argv);
    // Stdout is written out on every path, the interrupted one too, before any wait.
    if (!FinishStdout() && code == kExitOk)
        code = kExitFailure;
    if (StdoutClosedByReader())
        code = kExitOutputClosed;
    if (keepWindowOpen && argc < 2)
        ReportNote(
            "pbo works in a console window (pbo help lists its commands); "
            "folders and .pbo archives dropped on pbo.exe are packed and unpacked");
    if (keepWindowOpen && code != kExitInterrupted)
        WaitForKeyPress();
    return code;
}
