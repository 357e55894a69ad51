/*
 * Writes unpacked entries under an output folder on Windows, building each path from the root kept
 * as UTF-16. write() checks each folder on the way, creates missing ones and refuses any reparse
 * point. It then creates the file with CREATE_NEW, or creates a replacement beside an existing one
 * and moves it over once complete. The static checks treat a reparse point as a link, never as a
 * folder to enter.
 */
#include <windows.h>

#include <vector>

#include "entry_name.h"
#include "existing_file.h"
#include "native_names.h"
#include "output_folder.h"
#include "unique_handle.h"

namespace pbo {

namespace {

std::string LastError() {
    return SystemErrorText(GetLastError());
}

FILETIME FileTimeFromStamp(std::int32_t stamp) {
    // 100-ns intervals since 1601-01-01.
    const auto ticks =
        static_cast<ULONGLONG>((static_cast<long long>(stamp) + 11644473600LL) * 10000000LL);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

struct OutputFolder::Impl {
    std::wstring root;
};

OutputFolder::OutputFolder() : impl_(std::make_unique<Impl>()) {}
OutputFolder::~OutputFolder() = default;

bool OutputFolder::open(const std::filesystem::path& root, std::string& reason) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // The second check refuses a root that exists but is not a folder; when it fails without an
    // error code, the reason is "not a folder".
    if (ec || !std::filesystem::is_directory(root, ec)) {
        reason = "cannot create folder: " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    impl_->root = root.wstring();
    return true;
}

bool OutputFolder::Exists(const std::filesystem::path& root, std::string_view entryName) {
    const std::wstring path = root.wstring() + L"\\" + Utf16FromUtf8(std::string(entryName));
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool OutputFolder::IsFolder(const std::filesystem::path& root, std::string_view entryName) {
    const std::wstring path = root.wstring() + L"\\" + Utf16FromUtf8(std::string(entryName));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A junction or folder link does not count as a folder here.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string OutputFolder::BlockedFolder(const std::filesystem::path& root,
                                        std::string_view entryName, bool& link) {
    const auto parts = core::EntryNameParts(entryName);
    std::wstring path = root.wstring();
    std::string walked;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += (i == 0 ? "" : "\\") + parts[i];
        path += L"\\" + Utf16FromUtf8(parts[i]);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return {};  // missing: made when the entry is written
        // A reparse point blocks as a link even when it points at a folder.
        link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return walked;
    }
    return {};
}

bool OutputFolder::RemoveBlocking(const std::filesystem::path& root, std::string_view relative,
                                  std::string& reason) {
    const std::wstring path = root.wstring() + L"\\" + Utf16FromUtf8(std::string(relative));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A junction or folder link is removed as a folder entry, its target untouched.
    const bool removed =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
            ? RemoveDirectoryW(path.c_str()) != FALSE
            : DeleteFileW(path.c_str()) != FALSE;
    if (!removed)
        reason = LastError();
    return removed;
}

bool OutputFolder::write(std::string_view entryName, std::span<const std::uint8_t> contents,
                         std::int32_t timeStamp, bool replace, std::string& reason) {
    const auto parts = core::EntryNameParts(entryName);
    std::wstring path = impl_->root;
    std::string walked;
    // Each folder on the way checked, created where missing; a reparse point (a
    // link or junction) is never entered.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += parts[i] + "\\";
        path += L"\\" + Utf16FromUtf8(parts[i]);
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // ERROR_ALREADY_EXISTS is tolerated for a folder made meanwhile. The attributes are
            // then read again, so the test below applies to whatever stands there now.
            if (!CreateDirectoryW(path.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                reason = "cannot create folder " + walked + ": " + LastError();
                return false;
            }
            attributes = GetFileAttributesW(path.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            reason = walked + " is a file or a link where a folder must go; not followed";
            return false;
        }
    }
    const std::wstring leaf = Utf16FromUtf8(parts.back());
    const std::wstring target = path + L"\\" + leaf;
    const DWORD existing = GetFileAttributesW(target.c_str());
    Occupant occupant = Occupant::Nothing;
    // The reparse bit is tested first, so a folder link counts as Link, not Folder.
    if (existing != INVALID_FILE_ATTRIBUTES)
        occupant = (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Occupant::Link
                   : (existing & FILE_ATTRIBUTE_DIRECTORY) != 0   ? Occupant::Folder
                                                                  : Occupant::File;
    if (!MayWriteAt(occupant, replace, reason))
        return false;
    const bool exists = occupant != Occupant::Nothing;
    const std::wstring created = exists ? path + L"\\" + ReplacementName(leaf) : target;
    // CREATE_NEW fails if the name exists. Share mode 0 keeps other openers out until the handle
    // closes. FILE_FLAG_OPEN_REPARSE_POINT keeps a reparse point from being followed.
    win32::FileHandle file(CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    if (!file.valid()) {
        reason = "cannot create: " + LastError();
        return false;
    }
    bool ok = true;
    while (ok && !contents.empty()) {
        // WriteFile takes a DWORD count, so contents go in pieces of at most 1 << 30 bytes. A
        // zero-byte write counts as a failure, so the loop cannot spin.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), contents.data(), chunk, &written, nullptr) || written == 0) {
            reason = LastError();
            ok = false;
        }
        contents = contents.subspan(written);
    }
    const FILETIME time = FileTimeFromStamp(timeStamp);
    // Only the last-write time is set; the creation and access times are left as the system gave
    // them.
    if (ok && !SetFileTime(file.get(), nullptr, nullptr, &time)) {
        reason = "cannot set its time: " + LastError();
        ok = false;
    }
    // The close runs even after a failure, but its error replaces the reason only when nothing
    // failed before.
    if (!file.close() && ok) {
        reason = LastError();
        ok = false;
    }
    // MOVEFILE_REPLACE_EXISTING puts the finished file in under the entry's name; until then the
    // old file stays whole.
    if (ok && exists && !MoveFileExW(created.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        reason = "cannot replace: " + LastError();
        ok = false;
    }
    // On failure, whatever was created is deleted: the new file, or the one beside the original.
    if (!ok)
        DeleteFileW(created.c_str());
    return ok;
}

}  // namespace pbo
