#pragma once

// Runs the pbo tool as a child process and collects what it printed.

#include <string>
#include <vector>

namespace pbo::test {

struct ToolRun {
    int exitCode = -1;  // -1 when it did not exit normally (signal, time limit)
    std::string out;
    std::string err;
};

// Runs the tool with `args`, stdin closed, stdout and stderr captured; kills it
// when it has not finished within 60 seconds.
ToolRun RunTool(const std::vector<std::string>& args);

}  // namespace pbo::test
