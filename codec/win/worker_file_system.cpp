#include "worker_file_system.h"

#include <windows.h>

#include <new>

#include "archive_format.h"
#include "unique_handle.h"

namespace kvr {

namespace {

using win32::FileHandle;

// ReadFile and WriteFile take a 32-bit count; stay well inside it.
constexpr DWORD kChunk = 1u << 30;

class Win32OutputFile final : public OutputFile {
  public:
    explicit Win32OutputFile(FileHandle file) : file_(std::move(file)) {}

    bool write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const DWORD want = bytes.size() < kChunk ? static_cast<DWORD>(bytes.size()) : kChunk;
            DWORD written = 0;
            if (!WriteFile(file_.get(), bytes.data(), want, &written, nullptr) || written != want)
                return false;
            bytes = bytes.subspan(written);
        }
        return true;
    }

    bool seek(std::uint64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN) != FALSE;
    }

    bool seekToEnd() override {
        LARGE_INTEGER zero{};
        return SetFilePointerEx(file_.get(), zero, nullptr, FILE_END) != FALSE;
    }

    bool flush() override { return FlushFileBuffers(file_.get()) != FALSE; }

    bool close() override { return file_.close(); }

  private:
    FileHandle file_;
};

}  // namespace

ReadStatus Win32FileSystem::readWholeFile(const std::string& path,
                                          std::vector<std::uint8_t>& bytes) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return ReadStatus::CannotOpen;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        return ReadStatus::CannotRead;
    if (static_cast<std::uint64_t>(size.QuadPart) > core::kLargestEntrySize)
        return ReadStatus::TooLarge;
    try {
        bytes.assign(static_cast<std::size_t>(size.QuadPart), 0);
    } catch (const std::bad_alloc&) {
        return ReadStatus::NoMemory;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr))
            return ReadStatus::CannotRead;
        if (got == 0)
            break;
        done += got;
    }
    // A file that shrank between the size query and the read is not what was asked for.
    if (done != bytes.size())
        return ReadStatus::CannotRead;
    return ReadStatus::Ok;
}

std::unique_ptr<OutputFile> Win32FileSystem::createFile(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return nullptr;
    return std::make_unique<Win32OutputFile>(std::move(file));
}

}  // namespace kvr
