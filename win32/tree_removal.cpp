#include "tree_removal.h"

#include <windows.h>

#include "folder_listing.h"
#include "no_follow.h"

namespace win32 {

namespace {

constexpr DWORD kRemoveAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

bool SetAttributes(HANDLE item, DWORD attributes) {
    FILE_BASIC_INFO info{};  // zero times: left as they are
    info.FileAttributes = attributes;
    return SetFileInformationByHandle(item, FileBasicInfo, &info, sizeof info) != FALSE;
}

// The item goes when its last handle, ours, closes.
bool MarkForRemoval(HANDLE item) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(item, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

// Windows 10 1809 and later; the headers name neither for older targets.
bool MarkForRemovalIgnoringReadOnly(HANDLE item) {
    constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD kDelete = 0x1;
    constexpr DWORD kIgnoreReadOnly = 0x10;
    DWORD flags = kDelete | kIgnoreReadOnly;  // FILE_DISPOSITION_INFO_EX
    return SetFileInformationByHandle(item, kDispositionInfoEx, &flags, sizeof flags) != FALSE;
}

void ClearReadOnly(HANDLE item, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
    SetAttributes(item, cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL);
}

void RemoveFolder(const HeldFolder& folder);

// A file or a link named `name` in `folder`, removed as itself.
void RemoveFileOrLink(const std::string& path, const std::wstring& folderPlace,
                      const std::wstring& name, DWORD listedAttributes) {
    const FileHandle item =
        OpenItem(WidePath(path), kRemoveAccess, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!item.valid() || !IsItemAt(item.get(), folderPlace, name))
        return;
    const DWORD attributes = AttributesOf(item.get());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes | listedAttributes) & FILE_ATTRIBUTE_REPARSE_POINT) {
        ClearReadOnly(item.get(), attributes);
        MarkForRemoval(item.get());
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return;  // a folder put here since it was listed as a file
    // Attributes belong to the file, not to the name: a file that has other names
    // would keep the change. Windows 10 1809 and later remove a read-only name
    // without it; elsewhere the attributes are given back once the name is gone.
    if (attributes == FILE_ATTRIBUTE_ARCHIVE) {
        MarkForRemoval(item.get());
        return;
    }
    FILE_STANDARD_INFO standard;
    const bool otherNames =
        !GetFileInformationByHandleEx(item.get(), FileStandardInfo, &standard, sizeof standard) ||
        standard.NumberOfLinks > 1;
    if (otherNames && MarkForRemovalIgnoringReadOnly(item.get()))
        return;
    const bool changed = SetAttributes(item.get(), FILE_ATTRIBUTE_ARCHIVE);
    if (MarkForRemoval(item.get()) && changed && otherNames)
        SetAttributes(item.get(), attributes);
}

void RemoveItem(const HeldFolder& folder, const ListedItem& item) {
    if (item.kind == ItemKind::Folder) {
        const HeldFolder sub =
            HeldFolder::OpenChild(folder, item.name, DELETE | FILE_WRITE_ATTRIBUTES);
        if (sub.valid()) {
            RemoveFolder(sub);
            return;
        }
        // No longer a real folder: a link put in its place is removed as a link.
    }
    RemoveFileOrLink(folder.path() + "\\" + item.name, folder.place(), item.wideName,
                     item.attributes);
}

void RemoveFolder(const HeldFolder& folder) {
    for (const ListedItem& item : ListOpenFolder(folder.handle()).items)
        RemoveItem(folder, item);
    const DWORD attributes = AttributesOf(folder.handle());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ClearReadOnly(folder.handle(), attributes);
    // Fails while anything is left inside.
    MarkForRemoval(folder.handle());
}

}  // namespace

void RemoveTree(const std::string& folder) {
    const HeldFolder root = HeldFolder::Open(folder, DELETE | FILE_WRITE_ATTRIBUTES);
    if (root.valid()) {
        RemoveFolder(root);
        return;
    }
    // A link at the root is removed as the link.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    const std::size_t slash = path.rfind('\\');
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (slash == std::string::npos || slash == 0 || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    std::string parent = path.substr(0, slash);
    if (parent.back() == ':')
        parent += '\\';
    const HeldFolder holder = HeldFolder::Open(parent);
    if (holder.valid())
        RemoveFileOrLink(path, holder.place(), WidePath(path.substr(slash + 1)), attributes);
}

}  // namespace win32
