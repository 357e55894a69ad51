// pbo: lists, unpacks, packs and verifies .pbo archives from the command line.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "exit_code.h"
#include "ordered_jobs.h"

namespace {

constexpr const char* kUsage =
    "usage: pbo [--quiet] COMMAND ...\n"
    "  pbo list ARCHIVE             one line per entry: name, method, content size,\n"
    "                               data size, time stamp (UTC)\n"
    "  pbo unpack ARCHIVE DIR       write every entry under DIR\n"
    "  pbo pack [--plain] [--jobs N] DIR ARCHIVE\n"
    "                               pack DIR into ARCHIVE, compressed unless --plain;\n"
    "                               an existing ARCHIVE is kept as ARCHIVE.bak; N threads\n"
    "                               (default: one per processor), the same archive for any N\n"
    "  pbo verify ARCHIVE           expand every entry and test every checksum\n"
    "  pbo --help                   this text\n"
    "Exit status: 0 success, 1 damaged archive or failed checksum, 2 usage or file error.\n";

int UsageError(std::string_view why) {
    std::cerr << "pbo: " << why << '\n' << kUsage;
    return pbo::cli::kExitFailure;
}

// A thread count from 1 to 256; 0 when `text` is not one.
unsigned ParseJobs(std::string_view text) {
    unsigned n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || n > 256)
            return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n <= 256 ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pbo::cli;
    bool quiet = false;
    bool plain = false;
    unsigned jobs = 0;  // not given
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return kExitOk;
        }
        if (arg == "--quiet" || arg == "-q") {
            quiet = true;
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            std::string_view value;
            if (arg == "--jobs") {
                if (i + 1 == argc)
                    return UsageError("--jobs needs a number");
                value = argv[++i];
            } else {
                value = arg.substr(7);
            }
            jobs = ParseJobs(value);
            if (jobs == 0)
                return UsageError("--jobs needs a number from 1 to 256, not " + std::string(value));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + std::string(arg));
        } else {
            words.emplace_back(arg);
        }
    }
    if (words.empty())
        return UsageError("no command");

    const std::string& command = words[0];
    const std::size_t operands = words.size() - 1;
    if (plain && command != "pack")
        return UsageError("--plain belongs to pack only");
    if (jobs != 0 && command != "pack")
        return UsageError("--jobs belongs to pack only");
    if (command == "list" && operands == 1)
        return ListArchive(words[1]);
    if (command == "verify" && operands == 1)
        return VerifyArchive(words[1], quiet);
    if (command == "unpack" && operands == 2)
        return UnpackArchive(words[1], words[2], quiet);
    if (command == "pack" && operands == 2)
        return PackFolder(words[1], words[2],
                          plain ? pbo::PackMethod::Stored : pbo::PackMethod::Compressed,
                          jobs != 0 ? jobs : DefaultJobCount(), quiet);
    if (command == "list" || command == "verify" || command == "unpack" || command == "pack")
        return UsageError("wrong number of operands for " + command);
    return UsageError("unknown command " + command);
}
