/*
 * Opens items without following links and proves each handle is where its path says. It does this
 * by comparing the handle's normalized NT path from PlaceOf with the parent folder's place plus
 * the expected name. HeldFolder::Open resolves the parent's place first, OpenChild reuses a held
 * parent's stored place, and OpenOrCreate creates the folder and then defers to OpenChild.
 * RemoveFileName applies the same check before marking the item for deletion through its own
 * handle, and CreateFreshFile calls it only when CREATE_NEW finds the name taken.
 */
#include "no_follow.h"

#include "folder_listing.h"

namespace win32 {

namespace {

// Others may still read and write inside a held folder, but cannot delete or rename it while the
// handle lives.
constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;  // no FILE_SHARE_DELETE
constexpr DWORD kListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

std::string WithoutTrailingSeparators(std::string path) {
    // Trailing "\" are dropped except the one after a drive's ":": "C:\a\\" becomes "C:\a", while
    // "C:\" stays.
    while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':')
        path.pop_back();
    return path;
}

// The place of the folder that holds `path`, and the item's own name in it; an empty
// place when there is no such folder or it cannot be opened.
std::wstring ParentPlace(const std::string& path, std::string& name) {
    const std::size_t slash = path.rfind('\\');
    // With no "\", or only a trailing one, there is no parent or no name, as in "C:" or "a\".
    if (slash == std::string::npos || slash + 1 == path.size())
        return {};
    name = path.substr(slash + 1);
    std::string parent = path.substr(0, slash);
    // A root keeps its "\": "C:\a" gives parent "C:", which becomes "C:\", and "\a" gives "\".
    if (parent.empty() || parent.back() == ':')
        parent += '\\';
    // The parent is opened with full sharing only long enough to read its place; it is not held.
    const FileHandle folder = OpenItem(WidePath(parent), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    return folder.valid() ? PlaceOf(folder.get()) : std::wstring{};
}

bool IsRealFolder(HANDLE item) {
    const DWORD attributes = AttributesOf(item);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

FileHandle OpenItem(const std::wstring& path, DWORD access, DWORD share) {
    // Backup semantics let folders be opened, and FILE_FLAG_OPEN_REPARSE_POINT opens a link as
    // itself.
    return FileHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
}

DWORD AttributesOf(HANDLE item) {
    FILE_BASIC_INFO info;
    return GetFileInformationByHandleEx(item, FileBasicInfo, &info, sizeof info)
               ? info.FileAttributes
               : INVALID_FILE_ATTRIBUTES;
}

std::wstring PlaceOf(HANDLE item) {
    std::wstring place(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFinalPathNameByHandleW(item, place.data(), static_cast<DWORD>(place.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
        if (size == 0)
            return {};
        // A result below the buffer size is the path's length without its terminator. Otherwise it
        // is the size needed, for example 300 against a 260-wide buffer, and the loop retries with
        // that size. Zero means no answer and gives an empty place.
        if (size < place.size()) {
            place.resize(size);
            return place;
        }
        place.resize(size);  // the size asked for, its terminator included
    }
}

bool IsItemAt(HANDLE item, const std::wstring& folderPlace, std::wstring_view name) {
    if (folderPlace.empty() || name.empty())
        return false;
    std::wstring expected = folderPlace;
    // A root's place may already end in "\", so the separator is added only when it is missing.
    if (expected.back() != L'\\')
        expected += L'\\';
    expected.append(name);
    const std::wstring place = PlaceOf(item);
    // The comparison is ordinal and ignores case, and an empty place never matches.
    return !place.empty() &&
           CompareStringOrdinal(place.data(), static_cast<int>(place.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

HeldFolder HeldFolder::Open(const std::string& path, DWORD access) {
    HeldFolder folder;
    const std::string trimmed = WithoutTrailingSeparators(path);
    std::string name;
    const std::wstring parentPlace = ParentPlace(trimmed, name);
    // Without the parent's place there is nothing to prove the folder against.
    if (parentPlace.empty())
        return folder;
    FileHandle handle = OpenItem(WidePath(trimmed), kListAccess | access, kHoldShare);
    // The folder is kept only if it opened, is a folder with no reparse bit, and resolves to the
    // parent's place plus its name. Otherwise the handle closes and an invalid HeldFolder is
    // returned.
    if (!handle.valid() || !IsRealFolder(handle.get()) ||
        !IsItemAt(handle.get(), parentPlace, WidePath(name)))
        return folder;
    // The folder's own place is stored so that OpenChild can check children against it.
    folder.place_ = PlaceOf(handle.get());
    folder.handle_ = std::move(handle);
    folder.path_ = trimmed;
    return folder;
}

HeldFolder HeldFolder::OpenChild(const HeldFolder& parent, const std::string& name, DWORD access) {
    HeldFolder folder;
    if (!parent.valid())
        return folder;
    // The path goes through the held parent, whose hold keeps it naming the checked folder.
    const std::string path = parent.path_ + "\\" + name;
    FileHandle handle = OpenItem(WidePath(path), kListAccess | access, kHoldShare);
    if (!handle.valid() || !IsRealFolder(handle.get()) ||
        !IsItemAt(handle.get(), parent.place_, WidePath(name)))
        return folder;
    folder.place_ = PlaceOf(handle.get());
    folder.handle_ = std::move(handle);
    folder.path_ = path;
    return folder;
}

HeldFolder HeldFolder::OpenOrCreate(const HeldFolder& parent, const std::string& name) {
    if (parent.valid())
        CreateDirectoryW(WidePath(parent.path_ + "\\" + name).c_str(), nullptr);
    return OpenChild(parent, name, 0);
}

bool RemoveFileName(const std::string& path) {
    const std::wstring widePath = WidePath(path);
    // Nothing at the path already counts as removed. Any other attribute failure counts as
    // failure.
    if (GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    std::string name;
    const std::wstring parentPlace = ParentPlace(path, name);
    // Full sharing lets the name be marked even while other handles have it open. An empty
    // parentPlace makes IsItemAt fail below.
    const FileHandle item =
        OpenItem(widePath, DELETE | FILE_READ_ATTRIBUTES, kHoldShare | FILE_SHARE_DELETE);
    // Folders are refused; only a file or a link name is removed.
    if (!item.valid() || IsRealFolder(item.get()) ||
        !IsItemAt(item.get(), parentPlace, WidePath(name)))
        return false;
    // The item is marked through the checked handle, so exactly that item goes once its last
    // handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(item.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

FileHandle CreateFreshFile(const std::string& path) {
    // CREATE_NEW never opens what stands at the path, a link included. Most names are
    // free: the old item is looked at only when there is one.
    const std::wstring widePath = WidePath(path);
    auto create = [&widePath] {
        return FileHandle(CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    FileHandle file = create();
    // The result stands as it is when the new file was made, when the error is anything but an
    // existing name, or when the old name could not be removed.
    if (file.valid() || GetLastError() != ERROR_FILE_EXISTS || !RemoveFileName(path))
        return file;
    // A link put there since the removal makes this fail too.
    return create();
}

}  // namespace win32
