#pragma once

// Runs the pbo tool as a child process and collects what it printed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pbo::test {

struct ToolRun {
    int exitCode = -1;      // -1 when it did not exit normally (signal, time limit)
    bool timedOut = false;  // killed at the time limit
    std::string out;
    std::string err;
};

struct RunSetup {
    std::vector<std::string> env;       // "NAME=value", added to the environment
    std::uintmax_t fileSizeLimit = 0;   // RLIMIT_FSIZE in bytes: a disk that fills up
    std::string stdoutPath;             // instead of capturing stdout ("/dev/full")
    std::string stdinPath;              // stdin read from this file; empty: closed
    std::string workingFolder;          // the child's current folder
    std::chrono::seconds timeLimit{0};  // instead of the usual 60 seconds
    // Runs in the parent once the child is started, with its process id.
    std::function<void(pid_t)> whileRunning;
};

// Runs the tool with `args`, stdin closed (or from setup.stdinPath), stdout and
// stderr captured; kills it when it has not finished within 60 seconds (or the
// setup's time limit). The tool is the one this build made, or the one the
// PBO_TOOL environment variable names (to run the same tests against another
// build).
ToolRun RunTool(const std::vector<std::string>& args, const RunSetup& setup = {});

// The tool RunTool runs, for a test that needs a shell around it (a pipe, both
// streams into one file).
std::string ToolPath();

}  // namespace pbo::test
