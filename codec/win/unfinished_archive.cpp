/*
 * Chooses the path a packer writes a new archive under. ClaimUnfinishedPath forms the archive path
 * plus kUnfinishedSuffix, deletes a file already at that name only when its first bytes pass
 * LooksUnfinishedByPacker, and keeps the name if it is then free; otherwise it asks the system for
 * a fresh file name in the archive's folder. ReadStart and IsLeftOverByPacker supply the bytes for
 * that test, and NameIsFree decides between the two names.
 */
#include "win/unfinished_archive.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/archive_format.h"
#include "win32/folder_ops.h"
#include "win32/path_text.h"
#include "win32/unique_handle.h"

namespace kvr {

namespace {

using win32::FileExists;
using win32::FileHandle;
using win32::LastComponent;

// Room for the longest header a packer writes: 9,999 records with 255-byte names
// and the end record, with some to spare.
constexpr DWORD kLongestHeader = 4u << 20;

// The first bytes of a file, up to `limit`; false when it cannot be opened or read.
bool ReadStart(const std::string& path, DWORD limit, std::vector<std::uint8_t>& bytes) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        return false;
    // want is the smaller of the file size and limit, so a 10-byte file reads 10 bytes; the cast
    // only runs when the size is below limit and so fits a DWORD.
    const DWORD want = size.QuadPart < limit ? static_cast<DWORD>(size.QuadPart) : limit;
    bytes.assign(want, 0);
    DWORD got = 0;
    // An empty file reads nothing and still succeeds, and a short read counts as failure.
    return want == 0 || (ReadFile(file.get(), bytes.data(), want, &got, nullptr) && got == want);
}

bool IsLeftOverByPacker(const std::string& path) {
    std::vector<std::uint8_t> start;
    // A missing or unreadable file is never taken for a leftover, so it is never deleted.
    return FileExists(path) && ReadStart(path, kLongestHeader, start) &&
           LooksUnfinishedByPacker(start);
}

bool NameIsFree(const std::string& path) {
    // Only a confirmed ERROR_FILE_NOT_FOUND frees the name; denied access or any other error keeps
    // it taken, and the fresh name is used instead.
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::string FreshNameBeside(const std::string& archivePath) {
    const std::string_view name = LastComponent(archivePath);
    // folder keeps the trailing separator: for "a\b.pbo" the name is "b.pbo" and the folder "a\";
    // a bare name gets "." for the current folder.
    std::string folder(archivePath, 0, archivePath.size() - name.size());
    if (folder.empty())
        folder.push_back('.');
    char fresh[MAX_PATH];
    // With a unique value of 0 the system picks the name and creates the file empty; on failure
    // the empty string goes back to the caller.
    if (GetTempFileNameA(folder.c_str(), "kvr", 0, fresh) == 0)
        return {};
    return fresh;
}

}  // namespace

std::string UnfinishedArchivePath(std::string_view archivePath) {
    std::string path(archivePath);
    path.append(kUnfinishedSuffix);
    return path;
}

bool LooksUnfinishedByPacker(std::span<const std::uint8_t> start) {
    // Nothing written yet is what a pack stopped before its first write leaves.
    if (start.empty())
        return true;
    if (core::HasProductBlock(start))
        return false;
    core::Header header;
    // Bytes that do not parse as a header belong to someone else and are kept.
    if (core::ParseHeader(start, header) != core::HeaderStatus::Ok)
        return false;
    for (const core::EntryRecord& record : header.entries) {
        if ((record.method != core::kStoredMethod && record.method != core::kCompressedMethod) ||
            record.reserved != 0)
            return false;
    }
    return true;
}

std::string ClaimUnfinishedPath(const std::string& archivePath) {
    const std::string unfinished = UnfinishedArchivePath(archivePath);
    // The delete's result is not checked: if the file stays, NameIsFree finds the name taken and
    // the fresh name is used.
    if (IsLeftOverByPacker(unfinished))
        DeleteFileA(unfinished.c_str());
    if (NameIsFree(unfinished))
        return unfinished;
    return FreshNameBeside(archivePath);
}

}  // namespace kvr
