/*
 * Writes archive entries into an output folder on Windows, each first under a hidden name and
 * renamed onto the entry's own name only once it is complete. OutputFolder::open creates the root
 * and any missing folders above it, and keeps the root's system-form path. create walks the
 * entry's folders under that root, refusing a file or link in the way, checks that the name may be
 * written, and opens the hidden file. The caller then calls append, setTimeAndClose and takeName
 * in that order. While the hidden file is still on disk, it is deleted by discard, by the next
 * create into the same EntryFile, or by the destructor.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/entry_name.h"
#include "disk/existing_file.h"
#include "disk/file_moves.h"
#include "disk/native_names.h"
#include "disk/output_folder.h"
#include "disk/system_error.h"
#include "disk/system_path.h"
#include "win32/unique_handle.h"

namespace pbo {

namespace {

// Must be called right after the failing call, before anything else can change the thread's last
// error.
std::string LastError() {
    return SystemErrorText(GetLastError());
}

// Turns seconds since 1970 into FILETIME ticks; 11644473600 s lie between 1601 and 1970, so stamp
// 0 gives 116444736000000000, and any int32 stamp times 10^7 still fits in long long.
FILETIME FileTimeFromStamp(std::int32_t stamp) {
    // 100-ns intervals since 1601-01-01.
    const auto ticks =
        static_cast<ULONGLONG>((static_cast<long long>(stamp) + 11644473600LL) * 10000000LL);
    // Low 32 bits first, then the high 32 bits, as FILETIME splits them.
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Each folder of `parts` but the last checked, created where missing, from `root`
// on; a reparse point (a link or junction) is never entered. `path` is left at the
// last folder.
bool EnterFolders(const std::wstring& root, const std::vector<std::string>& parts,
                  std::wstring& path, std::string& reason) {
    path = root;
    std::string walked;
    // The last part is the file's own name, so it is never made a folder; an empty `parts` walks
    // nothing.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += parts[i] + "\\";
        path += L"\\" + Utf16FromUtf8(parts[i]);
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // ERROR_ALREADY_EXISTS is accepted because the folder may appear between the check
            // above and the create.
            if (!CreateDirectoryW(path.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                reason = "cannot create folder " + walked + ": " + LastError();
                return false;
            }
            // Read again so that the check below also covers a folder just made.
            attributes = GetFileAttributesW(path.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            reason = walked + " is a file or a link where a folder must go; not followed";
            return false;
        }
    }
    return true;
}

// Creates the folder at `path` (in SystemPath's form) and each one above it that
// is missing. False, with GetLastError() telling why, when one cannot be made.
bool CreateFolders(const std::wstring& path) {
    // ERROR_PATH_NOT_FOUND means a folder above is missing; any other error is final. For
    // "\\?\C:\a\b" the parent is "\\?\C:\a", and its own parent ends at index 6, where the
    // recursion stops.
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    if (GetLastError() != ERROR_PATH_NOT_FOUND)
        return false;
    // Nothing to make at a drive ("\\?\C:", 6 characters) or above it; a share's
    // root refuses to be made by itself.
    constexpr std::size_t kDriveLength = 6;
    const std::size_t parent = path.find_last_of(L'\\');
    if (parent == std::wstring::npos || parent <= kDriveLength)
        return false;
    return CreateFolders(path.substr(0, parent)) &&
           (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

// The reparse bit is tested first, so a link to a folder counts as Link. A path whose attributes
// cannot be read counts as Nothing.
Occupant OccupantAt(const std::wstring& target) {
    const DWORD existing = GetFileAttributesW(target.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES)
        return Occupant::Nothing;
    return (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Occupant::Link
           : (existing & FILE_ATTRIBUTE_DIRECTORY) != 0   ? Occupant::Folder
                                                          : Occupant::File;
}

}  // namespace

struct EntryFile::Impl {
    win32::FileHandle file;
    std::wstring hidden;  // its path until finished
    std::wstring target;  // the entry's path
    // True while the hidden file is on disk under `hidden`; cleared once it is deleted or renamed
    // onto `target`.
    bool exists = false;

    void remove() {
        if (!exists)
            return;
        // The handle is closed before the delete; the delete's result is not checked.
        file.reset();
        DeleteFileW(hidden.c_str());
        exists = false;
    }
};

EntryFile::EntryFile() : impl_(std::make_unique<Impl>()) {}
EntryFile::~EntryFile() {
    impl_->remove();
}

// WriteFile takes a DWORD count, so at most 1 GiB goes per call (3 GiB takes three calls), and a
// partial write moves the span on by what was written. A write of zero bytes counts as a failure,
// so the loop cannot spin.
bool EntryFile::append(std::span<const std::uint8_t> bytes, std::string& reason) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(impl_->file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
            reason = LastError();
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

void EntryFile::discard() {
    impl_->remove();
}

// `suffix` is appended to the entry's path, so a name beside the entry can be checked as well as
// the entry itself.
bool EntryFile::mayTakeName(std::string_view suffix, bool replace, std::string& reason) const {
    return MayWriteAt(OccupantAt(impl_->target + Utf16FromUtf8(std::string(suffix))), replace,
                      reason);
}

bool EntryFile::setTimeAndClose(std::int32_t timeStamp, std::string& reason) {
    Impl& f = *impl_;
    bool ok = true;
    const FILETIME time = FileTimeFromStamp(timeStamp);
    // Only the last-write time is set; creation and access times stay as the system left them.
    if (!SetFileTime(f.file.get(), nullptr, nullptr, &time)) {
        reason = "cannot set its time: " + LastError();
        ok = false;
    }
    // The close is attempted even after SetFileTime fails, and the first failure's reason is kept.
    // `exists` stays true, so the hidden file is still deleted if the rename never happens.
    if (!f.file.close() && ok) {
        reason = LastError();
        ok = false;
    }
    return ok;
}

bool EntryFile::takeName(std::string_view suffix, bool replace, std::string& reason) {
    Impl& f = *impl_;
    const std::wstring target = f.target + Utf16FromUtf8(std::string(suffix));
    // Without `replace` an occupied name fails the move, and the reason is the bare word "exists",
    // which callers can tell apart from other failures.
    if (!MoveFileExW(f.hidden.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD error = GetLastError();
        reason = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                     ? std::string("exists")
                     : "cannot rename it: " + SystemErrorText(ReplaceError(error, target));
        return false;
    }
    // Cleared so that the destructor does not delete the file now under the entry's name.
    f.exists = false;
    return true;
}

struct OutputFolder::Impl {
    std::wstring root;
};

OutputFolder::OutputFolder() : impl_(std::make_unique<Impl>()) {}
OutputFolder::~OutputFolder() = default;

// The attribute check below is needed because CreateFolders also succeeds on ERROR_ALREADY_EXISTS,
// which a file of that name gives as well.
bool OutputFolder::open(const std::filesystem::path& root, std::string& reason) {
    const std::wstring path = SystemPath(root).native();
    if (!CreateFolders(path)) {
        reason = "cannot create folder: " + LastError();
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = "cannot create folder: not a folder";
        return false;
    }
    impl_->root = path;
    return true;
}

// A link or any other item counts as existing; a path whose attributes cannot be read counts as
// absent.
bool OutputFolder::Exists(const std::filesystem::path& root, std::string_view entryName) {
    const std::wstring path =
        SystemPath(root).native() + L"\\" + Utf16FromUtf8(std::string(entryName));
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link or junction to a folder is not counted as a folder here.
bool OutputFolder::IsFolder(const std::filesystem::path& root, std::string_view entryName) {
    const std::wstring path =
        SystemPath(root).native() + L"\\" + Utf16FromUtf8(std::string(entryName));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Returns the first folder of the entry's path that is a file or a link, joined with "\", and sets
// `link`. Entry "a\b\c.txt" with "a" a file gives "a" and link false. Empty, with `link`
// untouched, when each folder exists or the first missing one is reached.
std::string OutputFolder::BlockedFolder(const std::filesystem::path& root,
                                        std::string_view entryName, bool& link) {
    const auto parts = core::EntryNameParts(entryName);
    std::wstring path = SystemPath(root).native();
    std::string walked;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += (i == 0 ? "" : "\\") + parts[i];
        path += L"\\" + Utf16FromUtf8(parts[i]);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return {};  // missing: made when the entry is written
        link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return walked;
    }
    return {};
}

// `relative` is such a path as BlockedFolder returns, taken under `root`.
bool OutputFolder::RemoveBlocking(const std::filesystem::path& root, std::string_view relative,
                                  std::string& reason) {
    const std::wstring path =
        SystemPath(root).native() + L"\\" + Utf16FromUtf8(std::string(relative));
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

bool OutputFolder::create(std::string_view entryName, bool replace, EntryFile& file,
                          std::string& reason) {
    const auto parts = core::EntryNameParts(entryName);
    EntryFile::Impl& f = *file.impl_;
    // Drops a hidden file left from an earlier use of the same EntryFile before new paths are set.
    f.remove();
    std::wstring path;
    if (!EnterFolders(impl_->root, parts, path, reason))
        return false;
    const std::wstring leaf = Utf16FromUtf8(parts.back());
    f.target = path + L"\\" + leaf;
    // The entry's own name is checked before anything is written, so a refusal leaves no hidden
    // file behind.
    if (!file.mayTakeName("", replace, reason))
        return false;
    f.hidden = path + L"\\" + ReplacementName(leaf);
    // CREATE_NEW fails if the hidden name is already taken, and a share mode of 0 keeps others out
    // until the handle is closed.
    f.file.reset(CreateFileW(f.hidden.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!f.file.valid()) {
        reason = "cannot create: " + LastError();
        return false;
    }
    f.exists = true;
    return true;
}

}  // namespace pbo
