#include "terminal/output_channel.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include "disk/native_names.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

#include "disk/system_error.h"

namespace pbo {

namespace {

// The length of `bytes` without a UTF-8 sequence that its end cuts short, which
// waits for its last bytes rather than showing as a wrong character.
std::size_t WithoutCutSequence(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 3); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

#ifdef _WIN32

OutputChannel::OutputChannel(StandardStream stream)
    : handle_(
          GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE)) {
    // A program started without a stream (from a service, or with it closed)
    // writes nowhere, as the C library does then.
    discard_ = handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    terminal_ = !discard_ && GetConsoleMode(handle_, &mode) != 0;
}

bool OutputChannel::send(std::string_view bytes) {
    if (terminal_) {
        // The system's console takes at most some tens of kilobytes a call; a
        // surrogate pair is never split between two.
        constexpr std::size_t kCharsPerCall = 8192;
        const std::wstring text = Utf16FromUtf8(std::string(bytes));
        for (std::size_t at = 0; at < text.size();) {
            std::size_t count = std::min(kCharsPerCall, text.size() - at);
            if (count > 1 && at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1]))
                --count;
            DWORD written = 0;
            if (!WriteConsoleW(handle_, text.data() + at, static_cast<DWORD>(count), &written,
                               nullptr) ||
                written == 0) {
                error_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
                return false;
            }
            at += written;
        }
        return true;
    }
    while (!bytes.empty()) {
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), count, &written, nullptr)) {
            error_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
            return false;
        }
        if (written == 0) {
            error_ = ERROR_DISK_FULL;  // a device that takes nothing more
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

#else

OutputChannel::OutputChannel(StandardStream stream)
    : descriptor_(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) {
    terminal_ = isatty(descriptor_) != 0;
}

bool OutputChannel::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error_ = written < 0 && errno != 0 ? static_cast<unsigned long>(errno) : ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

#endif

void OutputChannel::write(std::string_view bytes) {
    const std::lock_guard<std::mutex> hold(lock_);
    while (!bytes.empty() && !discard_ && error_ == 0) {
        // A large piece (an entry for cat) goes out as it is, after what came first.
        if (block_.empty() && bytes.size() >= kBlockSize && !terminal_) {
            send(bytes);
            return;
        }
        const std::size_t take = std::min(bytes.size(), kBlockSize - block_.size());
        block_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (block_.size() >= kBlockSize)
            flushLocked(false);
    }
}

void OutputChannel::flush() {
    const std::lock_guard<std::mutex> hold(lock_);
    flushLocked(false);
}

void OutputChannel::finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    flushLocked(true);
}

void OutputChannel::flushLocked(bool whole) {
    if (discard_ || error_ != 0) {
        block_.clear();
        return;
    }
    // Only a console shows characters; everything else takes the bytes as they are.
    const std::size_t ready = terminal_ && !whole ? WithoutCutSequence(block_) : block_.size();
    if (ready == 0)
        return;
    if (!send(std::string_view(block_).substr(0, ready)))
        block_.clear();
    else
        block_.erase(0, ready);
}

bool OutputChannel::failed() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return error_ != 0;
}

bool OutputChannel::closedByReader() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return error_ != 0 && IsClosedPipe(error_);
}

unsigned long OutputChannel::error() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return error_;
}

}  // namespace pbo
