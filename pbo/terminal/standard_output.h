#pragma once

// Standard input and output as places for archives, entries and tables (the
// operand "-" stands for them, as it does for tar and zstd), and stdout and
// stderr as the tool writes them: through one OutputChannel each
// (output_channel.h), stdout in blocks and stderr at once, stdout written out
// before anything goes to stderr, so that the two keep their order when they
// share a file or a console.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

// While it lives, std::cout and std::cerr write through the two channels (text:
// on Windows each "\n" goes out as "\r\n", as the C library wrote it), and on
// Linux a reader of stdout that goes away is told by EPIPE, not by SIGPIPE, so
// that the work unwinds and removes its temporary files. It writes out what is
// left on either stream at its end; main() holds it.
class StandardStreams {
  public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

  private:
    std::streambuf* previousOut_;
    std::streambuf* previousErr_;
};

// Whether an archive operand means standard input or output.
inline bool IsStandardStream(std::string_view operand) {
    return operand == "-";
}

// Whether `stream` (stdin, stdout) is a terminal: on Windows a console, not any
// character device (NUL is none).
bool IsTerminal(std::FILE* stream);

// All of standard input, read as bytes; false (with the reason) when it cannot be
// read, or is a terminal.
bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason);

// Writes `text` to stderr at once, after what stdout holds: every message and the
// progress bar go this way.
void WriteStderr(std::string_view text);

// Writes `bytes` to stdout as they are (no "\r\n"): false, reported once with the
// system's reason ("No space left on device"), when it cannot be written. Nothing
// more is reported about stdout then; a reader that went away is not reported at
// all (StdoutClosedByReader).
bool WriteStdout(std::span<const std::uint8_t> bytes);

// Copies the file at `path` to stdout in pieces of a fixed size. False when the
// file cannot be read (`reason` says why) or stdout cannot be written (reported
// by WriteStdout; `reason` left empty).
bool CopyToStdout(const std::filesystem::path& path, std::string& reason);

// Stdout written out and checked: false (reported, unless a write already was or
// its reader went away) when it could not be written, as on a full device.
bool FinishStdout();

// Whether the reader of stdout went away (a pipe to `head` that closed): the
// command stops at its next progress point and ends without a message.
bool StdoutClosedByReader();

}  // namespace pbo
