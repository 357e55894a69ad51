/*
 * Records each failed expectation and prints it at once, flushing stdout so the line survives if
 * the watchdog ends the process; Printable escapes CR, LF and tab for logs.
 */
#include "checks.h"

#include <cstdio>

namespace e2e {

bool Checks::Expect(bool condition, const std::string& what) {
    if (!condition) {
        std::printf("FAILED: %s\n", what.c_str());
        std::fflush(stdout);
        failures_.push_back(what);
    }
    return condition;
}

std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

}  // namespace e2e
