/*
 * Routes std::cout and std::cerr through two OutputChannel instances, each made on first use.
 * StandardStreams installs the two streambufs and, at its end, finishes both channels. Stdout text
 * is gathered into blocks, while stderr is flushed after each piece, once stdout's block has been
 * written out first. After each stdout write the code checks whether the reader closed the pipe
 * and, if so, calls StopForClosedOutput. Any other stdout failure is reported once, and later
 * stdout writes return false without writing.
 */
#include "terminal/standard_output.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "disk/file_io.h"
#include "disk/system_error.h"
#include "terminal/interrupt.h"
#include "terminal/output_channel.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// The process has one stdout and one stderr; so has the tool, made on first use.
OutputChannel& StdoutChannel() {
    // A function-local static, constructed once on the first call.
    static OutputChannel channel(StandardStream::Output);
    return channel;
}

OutputChannel& StderrChannel() {
    static OutputChannel channel(StandardStream::Error);
    return channel;
}

// Set by ReportStdoutFailure even when nothing was printed, as for a closed reader.
bool stdoutFailureReported = false;

// A reader that went away ends the work as an interrupt does, without a word.
void StopIfStdoutClosed() {
    if (StdoutChannel().closedByReader())
        StopForClosedOutput();
}

// Text for a channel: on Windows each "\n" as "\r\n".
void WriteText(OutputChannel& channel, std::string_view text) {
#ifdef _WIN32
    // "a\nb" goes out as "a", "\r\n", then the remaining "b" below.
    for (std::size_t line = text.find('\n'); line != std::string_view::npos;
         line = text.find('\n')) {
        channel.write(text.substr(0, line));
        channel.write("\r\n");
        text.remove_prefix(line + 1);
    }
#endif
    channel.write(text);
}

// std::cout's buffer: text into the stdout channel, which gathers it into blocks.
class StdoutBuffer : public std::streambuf {
  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        WriteText(StdoutChannel(), std::string_view(text, static_cast<std::size_t>(count)));
        // Checked after every piece, so a closed pipe stops the work at the next cout output.
        StopIfStdoutClosed();
        // The full count is reported even on failure; the channel keeps the error.
        return count;
    }
    // With no put area set, single characters arrive here; eof is answered as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        xsputn(&one, 1);
        return c;
    }
    // std::flush and std::endl reach the channel here; on a console a cut UTF-8 sequence is still
    // held back.
    int sync() override {
        StdoutChannel().flush();
        return 0;
    }
};

// std::cerr's buffer: every piece at once, after what stdout holds.
class StderrBuffer : public std::streambuf {
  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        WriteStderr(std::string_view(text, static_cast<std::size_t>(count)));
        return count;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        xsputn(&one, 1);
        return c;
    }
};

StdoutBuffer stdoutBuffer;
StderrBuffer stderrBuffer;

// Always returns false, so the "!failed() || ReportStdoutFailure()" callers yield false.
bool ReportStdoutFailure() {
    if (!stdoutFailureReported && !StdoutChannel().closedByReader())
        ReportError("standard output", SystemErrorText(StdoutChannel().error()));
    stdoutFailureReported = true;
    return false;
}

}  // namespace

// rdbuf returns the buffer it replaced, which is saved for the destructor.
StandardStreams::StandardStreams()
    : previousOut_(std::cout.rdbuf(&stdoutBuffer)), previousErr_(std::cerr.rdbuf(&stderrBuffer)) {
#ifndef _WIN32
    // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// finish() also writes out a cut UTF-8 sequence, since nothing can follow it.
StandardStreams::~StandardStreams() {
    StdoutChannel().finish();
    StderrChannel().finish();
    std::cout.rdbuf(previousOut_);
    std::cerr.rdbuf(previousErr_);
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    DWORD mode = 0;
    // The CRT descriptor is mapped to its handle; GetConsoleMode fails for files, pipes and NUL.
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason) {
    // An archive is never typed in: waiting for one would only look like a hang.
    if (IsTerminal(stdin)) {
        reason = "is a terminal; give an archive through a pipe or a redirection";
        return false;
    }
#ifdef _WIN32
    // Binary mode keeps the C library from translating line ends or stopping at Ctrl-Z.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ClearLibraryError();
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read ends the loop, and ferror tells an error from end of file.
        if (got < sizeof chunk) {
            if (std::ferror(stdin)) {
                reason = LibraryErrorReason("read failed");
                return false;
            }
            return true;
        }
    }
}

void WriteStderr(std::string_view text) {
    // Stdout is written out first so the text lands after it; that flush may reveal a closed
    // reader.
    StdoutChannel().flush();
    StopIfStdoutClosed();
    OutputChannel& channel = StderrChannel();
    WriteText(channel, text);
    // flush rather than finish, so a console keeps a cut sequence until its last bytes come.
    channel.flush();
}

bool WriteStdout(std::span<const std::uint8_t> bytes) {
    if (stdoutFailureReported)
        return false;
    OutputChannel& channel = StdoutChannel();
    channel.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    StopIfStdoutClosed();
    return !channel.failed() || ReportStdoutFailure();
}

bool CopyToStdout(const std::filesystem::path& path, std::string& reason) {
    FileReader in;
    if (!in.open(path, reason))
        return false;
    // A 1 MiB piece is larger than kBlockSize, so on a non-terminal each piece bypasses the block
    // once it is empty.
    std::vector<std::uint8_t> piece(1 << 20);
    for (;;) {
        std::size_t got = 0;
        if (!in.read(piece, got, reason))
            return false;
        if (got == 0)
            return true;
        // A failed write leaves `reason` empty, since WriteStdout already reported it.
        if (!WriteStdout(std::span<const std::uint8_t>(piece).first(got)))
            return false;
    }
}

bool FinishStdout() {
    OutputChannel& channel = StdoutChannel();
    channel.finish();
    // The final write may be the one that finds the pipe closed.
    StopIfStdoutClosed();
    return !channel.failed() || ReportStdoutFailure();
}

bool StdoutClosedByReader() {
    return StdoutChannel().closedByReader();
}

}  // namespace pbo
