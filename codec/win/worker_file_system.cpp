/*
 * Implements the FileSystem interface over Win32 calls. openFile opens the file for shared reading
 * and hands back a Win32InputFile holding the handle and the size taken at that moment; createFile
 * gets its handle from win32::CreateFreshFile and wraps it in a Win32OutputFile. Input is read
 * either in order through read or by mapping a range; the mapping object is made on the first
 * mapRange and reused, while each call replaces the previous view. Writes loop in chunks of at
 * most kChunk bytes until everything has gone out.
 */
#include "win/worker_file_system.h"

#include "core/archive_format.h"
#include "win32/no_follow.h"
#include "win32/unique_handle.h"

namespace kvr {

namespace {

using win32::FileHandle;

// ReadFile and WriteFile take a 32-bit count; stay well inside it.
constexpr DWORD kChunk = 1u << 30;

// MapViewOfFile takes only offsets that are multiples of this allocation granularity.
std::uint64_t Granularity() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwAllocationGranularity;
}

class Win32InputFile final : public InputFile {
  public:
    Win32InputFile(FileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    std::uint64_t size() const override { return size_; }

    bool read(std::span<std::uint8_t> into, std::size_t& got) override {
        // One call reads at most kChunk bytes, so a larger span is only partly filled and got says
        // how much.
        const DWORD want = into.size() < kChunk ? static_cast<DWORD>(into.size()) : kChunk;
        DWORD read = 0;
        if (!ReadFile(file_.get(), into.data(), want, &read, nullptr))
            return false;
        got = read;
        return true;
    }

    ReadStatus mapRange(std::uint64_t offset, std::size_t length,
                        std::span<const std::uint8_t>& view) override {
        view = {};
        // The size test comes first, so a file too large for the format is refused even for a
        // range inside it.
        if (size_ > core::kLargestEntrySize)
            return ReadStatus::TooLarge;
        // offset > size_ is tested before size_ - offset, so the subtraction cannot wrap and
        // offset + length is never formed.
        if (length == 0 || offset > size_ || length > size_ - offset)
            return ReadStatus::CannotRead;
        // The previous view is unmapped first, so a span returned by an earlier call is no longer
        // valid after this line.
        view_.reset();
        if (!mapping_) {
            mapping_.reset(CreateFileMappingA(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
            if (!mapping_)
                return ReadStatus::CannotRead;
        }
        // A view starts on the system's granularity of mappings.
        const std::uint64_t start = offset - offset % Granularity();
        const std::size_t lead = static_cast<std::size_t>(offset - start);
        // The 64-bit start is passed as its high and low 32-bit halves.
        view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                  static_cast<DWORD>(start), lead + length));
        if (!view_) {
            // The one way a readable file fails here is a process without a free
            // range of that size.
            return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ReadStatus::NoMemory
                                                             : ReadStatus::CannotRead;
        }
        // The view handed out skips the lead bytes, so it begins exactly at offset.
        view = {static_cast<const std::uint8_t*>(view_.get()) + lead, length};
        return ReadStatus::Ok;
    }

  private:
    // Members close in reverse: the view first, then the mapping, then the file.
    FileHandle file_;
    // Fixed at open; mapRange checks every range against it.
    std::uint64_t size_;
    // Created by the first mapRange and kept for every later call.
    win32::KernelHandle mapping_;
    win32::MappedView view_;
};

class Win32OutputFile final : public OutputFile {
  public:
    explicit Win32OutputFile(FileHandle file) : file_(std::move(file)) {}

    bool write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const DWORD want = bytes.size() < kChunk ? static_cast<DWORD>(bytes.size()) : kChunk;
            DWORD written = 0;
            // A short write counts as failure, as when the disk is full.
            if (!WriteFile(file_.get(), bytes.data(), want, &written, nullptr) || written != want)
                return false;
            // Advance past what was written and go round for the rest.
            bytes = bytes.subspan(written);
        }
        return true;
    }

    bool seek(std::uint64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        // Positions from the start of the file; the next write lands there.
        return SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN) != FALSE;
    }

    bool setLastWriteTime(const FILETIME& time) override {
        // Null creation and access pointers leave those two times unchanged.
        return SetFileTime(file_.get(), nullptr, nullptr, &time) != FALSE;
    }

    bool flush() override { return FlushFileBuffers(file_.get()) != FALSE; }

    // Reports true when the handle was already closed, and false when CloseHandle fails.
    bool close() override { return file_.close(); }

  private:
    FileHandle file_;
};

}  // namespace

std::unique_ptr<InputFile> Win32FileSystem::openFile(const std::string& path, ReadStatus& status) {
    // FILE_SHARE_READ lets others read but not write while the file is open, which keeps the size
    // taken below valid.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        status = ReadStatus::CannotOpen;
        return nullptr;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) {
        status = ReadStatus::CannotRead;
        return nullptr;
    }
    status = ReadStatus::Ok;
    return std::make_unique<Win32InputFile>(std::move(file),
                                            static_cast<std::uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFile> Win32FileSystem::createFile(const std::string& path) {
    FileHandle file = win32::CreateFreshFile(path);
    if (!file.valid())
        return nullptr;
    return std::make_unique<Win32OutputFile>(std::move(file));
}

bool Win32FileSystem::deleteFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != FALSE;
}

bool Win32FileSystem::moveFile(const std::string& from, const std::string& to, bool replace) {
    // MoveFileA is MoveFileExA with MOVEFILE_COPY_ALLOWED.
    const DWORD flags =
        replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : MOVEFILE_COPY_ALLOWED;
    return MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE;
}

}  // namespace kvr
