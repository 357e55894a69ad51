/*
 * Starts the tool with fork and execv, the child's stdin taken from a file or /dev/null and its
 * stdout and stderr sent to files in a temporary folder, then polls the child until it exits or
 * its time limit passes. The captured files are read into the ToolRun only after the child has
 * been reaped, and the folder holding them is removed when RunTool returns. ToolPath picks the
 * program for both RunTool and tests that run it through a shell.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_folder.h"

namespace pbo::test {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ToolPath() {
    const char* other = std::getenv("PBO_TOOL");
    // An empty PBO_TOOL counts as unset, so the build's own tool (PBO_TOOL_PATH) runs.
    return other != nullptr && *other != '\0' ? other : PBO_TOOL_PATH;
}

ToolRun RunTool(const std::vector<std::string>& args, const RunSetup& setup) {
    support::TempFolder capture;
    const auto outPath =
        setup.stdoutPath.empty() ? (capture.path() / "stdout").string() : setup.stdoutPath;
    const auto errPath = (capture.path() / "stderr").string();

    std::string program = std::filesystem::absolute(ToolPath()).string();
    // execv takes non-const char pointers, so the arguments are copied and argv points into the
    // copies' buffers; program and copies must stay alive until the exec call.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = setup.env;

    ToolRun run;
    const pid_t pid = fork();
    if (pid < 0) {
        run.err = "cannot start " + program;
        return run;
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec, but for setenv,
        // which is fine in a single-threaded test.
        const int in =
            open(setup.stdinPath.empty() ? "/dev/null" : setup.stdinPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 marks a redirection or working folder the child could not open, and 127
        // below marks a program execv could not start.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // putenv keeps pointers into the strings, which stay valid because env is the function's
        // own copy and the child execs or exits before it goes away.
        for (auto& e : env)
            putenv(e.data());
        if (!setup.workingFolder.empty() && chdir(setup.workingFolder.c_str()) != 0)
            _exit(126);
        if (setup.fileSizeLimit > 0) {
            // A write past the limit fails with EFBIG instead of raising SIGXFSZ.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (setup.whileRunning)
        setup.whileRunning(pid);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() +
                          (setup.timeLimit.count() > 0 ? setup.timeLimit : kTimeLimit);
    // WNOHANG makes waitpid return 0 while the child still runs, so the deadline is checked every
    // 2 ms instead of blocking.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child is reaped with a blocking waitpid, and the run returns at once with
            // exitCode still -1 and none of the captured output read.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            run.err = "time limit reached\n";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal leaves exitCode at -1.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    // When stdout went to the caller's own path (such as /dev/full), nothing is read back into
    // out.
    if (setup.stdoutPath.empty())
        run.out = Slurp(outPath);
    run.err += Slurp(errPath);
    return run;
}

}  // namespace pbo::test
