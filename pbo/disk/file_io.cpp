/*
 * Wraps C library streams for whole-file reads, reads and writes in pieces, and writes to pipes or
 * devices, turning each failure into the system's reason through the system_error.h helpers. The
 * library's error is cleared before each stream call whose failure is reported, so the reason read
 * afterwards is that call's own. Files are opened in binary mode, through the wide name on
 * Windows. A FileWriter is created, written, perhaps rewound, then closed, and close is where late
 * write errors show. A StreamWriter opens in append mode, and copyFrom drains a FileReader into it
 * and closes it.
 */
#include "disk/file_io.h"

#include <cerrno>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "disk/system_error.h"
#include "disk/system_path.h"

namespace pbo {

namespace {

std::FILE* Open(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
    return _wfopen(SystemPath(path).c_str(), forWriting ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

// The most a C library stream holds back before it writes: what a flush may still
// need room for.
constexpr std::uintmax_t kBufferedAtMost = 64 * 1024;

// Closes the stream of ReadWholeFile on every return; a null stream, from a failed open, is left
// alone.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file != nullptr)
            std::fclose(file);
    }
};

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& reason) {
    std::error_code ec;
    // Checked before opening, so a folder gets its own reason rather than whatever open or read
    // would say of it.
    if (std::filesystem::is_directory(SystemPath(path), ec)) {
        reason = "is a folder, not a file";
        return false;
    }
    ClearLibraryError();
    FileCloser in{Open(path, false)};
    if (in.file == nullptr) {
        reason = LibraryErrorReason("cannot open");
        return false;
    }
    // The size is taken by name after the open. A file that grows later is read only up to this
    // size; one that shrinks is caught by the short read below.
    const auto size = std::filesystem::file_size(SystemPath(path), ec);
    if (ec) {
        reason = ReasonFromErrorCode(ec);
        return false;
    }
    // The limit is half the largest size_t. On a 32-bit build that is 2147483647 bytes, and any
    // larger file is refused.
    if (size > std::numeric_limits<std::size_t>::max() / 2) {
        reason = "too large to hold in memory";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    ClearLibraryError();
    // A short read with no stream error means the file ended early.
    if (std::fread(bytes.data(), 1, bytes.size(), in.file) != bytes.size()) {
        reason = std::ferror(in.file) ? LibraryErrorReason("read failed")
                                      : "the file shrank while it was being read";
        return false;
    }
    return true;
}

FileReader::~FileReader() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool FileReader::open(const std::filesystem::path& path, std::string& reason) {
    ClearLibraryError();
    file_ = Open(path, false);
    if (file_ == nullptr)
        reason = LibraryErrorReason("cannot open");
    return file_ != nullptr;
}

bool FileReader::read(std::span<std::uint8_t> piece, std::size_t& got, std::string& reason) {
    ClearLibraryError();
    got = std::fread(piece.data(), 1, piece.size(), file_);
    // A short count with no stream error is the end of the file, reported as success with the
    // smaller `got`; only a stream error fails.
    if (got == piece.size() || !std::ferror(file_))
        return true;
    reason = LibraryErrorReason("read failed");
    return false;
}

FileWriter::~FileWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool FileWriter::create(const std::filesystem::path& path, std::string& reason) {
    ClearLibraryError();
    // The path is kept for WriteErrorReason, which write, rewind and close pass along with the
    // byte count that failed.
    path_ = path;
    file_ = Open(path, true);
    if (file_ == nullptr)
        reason = LibraryErrorReason("cannot create");
    return file_ != nullptr;
}

bool FileWriter::write(std::span<const std::uint8_t> bytes, std::string& reason) {
    ClearLibraryError();
    // An empty span succeeds without touching the stream.
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size())
        return true;
    reason = WriteErrorReason(path_, bytes.size(), "write failed");
    return false;
}

bool FileWriter::rewind(std::string& reason) {
    ClearLibraryError();
    // Buffered bytes are flushed before seeking back to the start, so a write failure still held
    // in the buffer surfaces here. kBufferedAtMost is passed as the most the flush could have had
    // to write.
    if (std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0)
        return true;
    reason = WriteErrorReason(path_, kBufferedAtMost, "write failed");
    return false;
}

bool FileWriter::close(std::string& reason) {
    ClearLibraryError();
    std::FILE* file = file_;
    // The member is cleared before flushing and closing, so the destructor never closes this
    // stream a second time, even when close fails.
    file_ = nullptr;
    const bool flushed = std::fflush(file) == 0;
    // The flush reason is built at once, before fclose can change the library's error.
    const std::string flushReason =
        flushed ? std::string() : WriteErrorReason(path_, kBufferedAtMost, "write failed");
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed)
        return true;
    // When the flush succeeded, the failure is fclose's own, read from the error fclose left
    // behind.
    reason = flushed ? LibraryErrorReason("write failed") : flushReason;
    return false;
}

#ifdef _WIN32
bool IsStreamFile(const std::filesystem::path& path) {
    // The C library's stat calls such names neither files nor devices alike on
    // every system; the handle's type is the system's own word.
    const HANDLE handle = CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    // A name that cannot be opened counts as neither a pipe nor a device.
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
#else
bool IsStreamFile(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows links, so a link to a FIFO or a device node counts as one.
    return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}
#endif

StreamWriter::~StreamWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool StreamWriter::open(const std::filesystem::path& path, std::string& reason) {
    ClearLibraryError();
#ifdef _WIN32
    // Append mode never truncates what the name reaches, unlike the "wb" that Open uses for files.
    file_ = _wfopen(SystemPath(path).c_str(), L"ab");
#else
    file_ = std::fopen(path.c_str(), "ab");
#endif
    if (file_ == nullptr)
        reason = LibraryErrorReason("cannot open");
    return file_ != nullptr;
}

bool StreamWriter::copyFrom(const std::filesystem::path& from, std::string& readReason,
                            std::string& writeReason) {
    FileReader in;
    if (!in.open(from, readReason))
        return false;
    // One piece of 1 << 20 = 1048576 bytes is reused for every read.
    std::vector<std::uint8_t> piece(1 << 20);
    for (;;) {
        std::size_t got = 0;
        if (!in.read(piece, got, readReason))
            return false;
        // `got` is 0 only at the end of `from`. A short piece that is not empty is written, and
        // reading goes on.
        if (got == 0)
            break;
        ClearLibraryError();
        if (std::fwrite(piece.data(), 1, got, file_) != got) {
            writeReason = LibraryErrorReason("write failed");
            return false;
        }
    }
    ClearLibraryError();
    // On an early return above, the stream stays open for the destructor. Here the member is
    // cleared first, so the destructor does not close it again whether the flush and close succeed
    // or not.
    std::FILE* file = file_;
    file_ = nullptr;
    const bool flushed = std::fflush(file) == 0;
    const std::string flushReason = flushed ? std::string() : LibraryErrorReason("write failed");
    if (std::fclose(file) == 0 && flushed)
        return true;
    writeReason = flushed ? LibraryErrorReason("write failed") : flushReason;
    return false;
}

}  // namespace pbo
