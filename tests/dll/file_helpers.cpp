/*
 * Implements the test file helpers straight over the Win32 ANSI calls. WriteFileBytes throws
 * std::runtime_error when the file can't be created or written, and ReadFileBytes only when it
 * can't be opened; MakeFolders, LastWriteTime and SetLastWrite ignore failures. The two converters
 * move between FILETIME's 100 ns ticks counted from 1601 and Unix seconds.
 */
#include "file_helpers.h"

#include <stdexcept>

#include "win32/unique_handle.h"

namespace kvr::test {

using win32::FileHandle;

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 11,644,473,600 seconds between the two epochs, times kTicksPerSecond.
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;  // 1601 -> 1970
}  // namespace

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    // CREATE_ALWAYS truncates a file already there.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    if (!bytes.empty() &&
        !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw std::runtime_error("cannot write " + path);
}

void WriteTreeFile(const std::string& root, std::string_view relative, const Bytes& bytes) {
    const std::string path = root + "\\" + std::string(relative);
    // Never npos, since the line above adds a backslash; the file's own folder is made first.
    const std::size_t slash = path.rfind('\\');
    MakeFolders(path.substr(0, slash));
    WriteFileBytes(path, bytes);
}

Bytes ReadFileBytes(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw std::runtime_error("cannot open " + path);
    Bytes bytes(GetFileSize(file.get(), nullptr));
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    // A short read leaves only the bytes actually read.
    bytes.resize(got);
    return bytes;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolders(const std::string& path) {
    // For a path like C:\a\b, index 2 is the root's backslash, so starting at 3 makes C:\a and
    // then the whole path; folders already there just fail.
    for (std::size_t i = 3; i < path.size(); ++i)
        if (path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

FILETIME LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

void SetLastWrite(const std::string& path, const FILETIME& time) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too; only the last-write time is changed.
    FileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    SetFileTime(file.get(), nullptr, nullptr, &time);
}

FILETIME UnixToFileTime(std::int64_t seconds, int milliseconds) {
    const std::int64_t ticks = seconds * kTicksPerSecond + milliseconds * 10'000LL + kEpochTicks;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

std::int64_t FileTimeToUnix(const FILETIME& time) {
    const std::int64_t ticks =
        static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    // Division truncates toward zero, dropping sub-second ticks.
    return (ticks - kEpochTicks) / kTicksPerSecond;
}

}  // namespace kvr::test
