#pragma once

// One of the process's output streams, stdout or stderr, as the tool writes it:
// bytes gathered into blocks of kBlockSize and handed to the system in one call
// each (the C library writes a console or NUL one character a call on Windows,
// which made a listing of thousands of entries take tens of seconds). A console
// gets the UTF-8 text as UTF-16 (WriteConsoleW), so that names beyond ASCII show
// on every code page; files, pipes and devices get the UTF-8 bytes as they are.
// A sequence cut by the block's end waits for its last bytes.
// The first failure sticks: what follows is dropped, and the caller tells it from
// failed() and error(); a reader that went away (closedByReader()) is the
// output's end, never a message.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace pbo {

enum class StandardStream { Output, Error };

class OutputChannel {
  public:
    static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

    explicit OutputChannel(StandardStream stream);
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;

    // Adds `bytes` to the block, writing it out each time it fills.
    void write(std::string_view bytes);
    // Writes out what the block holds (a console: all but an unfinished sequence).
    void flush();
    // Writes out all the block holds, an unfinished sequence too: the last write.
    void finish();

    // Whether the stream is a console (Windows) or a terminal (Linux).
    bool isTerminal() const { return terminal_; }
    bool failed() const;
    bool closedByReader() const;
    // The system's error code of the failure (GetLastError, errno); 0 before one.
    unsigned long error() const;

  private:
    // Hands `bytes` to the system; false (the error kept) when it refused them.
    bool send(std::string_view bytes);
    void flushLocked(bool whole);

    mutable std::mutex lock_;
    std::string block_;
    bool terminal_ = false;
    bool discard_ = false;  // no stream to write to: everything is dropped
    unsigned long error_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

}  // namespace pbo
