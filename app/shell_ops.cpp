#include "app/shell_ops.h"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

#include "win32/folder_listing.h"
#include "win32/tree_removal.h"

namespace patcher {

namespace {

#if !defined(_WIN64)
// The record forms the program uses (the short, pre-Windows 2000 chooser record), as a
// 32-bit build lays them out.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);
static_assert(sizeof(MSGBOXPARAMSA) == 40);
#endif

// The chooser's state is kept between calls: one record, one path buffer.
constexpr DWORD kChosenPathSize = 260;
OPENFILENAMEA chooser;
char chosenPath[kChosenPathSize];

}  // namespace

std::string ChooseArchiveFile(HWND owner, const char* filter) {
    std::memset(chosenPath, 0, sizeof chosenPath);
    std::memset(&chooser, 0, sizeof chooser);
    // The short, pre-Windows 2000 form of the record (76 bytes in a 32-bit build).
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    chooser.hwndOwner = owner;
    chooser.hInstance = GetModuleHandleA(nullptr);
    chooser.lpstrFilter = filter;
    chooser.lpstrFile = chosenPath;
    chooser.nMaxFile = kChosenPathSize;
    chooser.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    if (!GetOpenFileNameA(&chooser)) {
        return {};
    }
    return std::string(chosenPath, strnlen(chosenPath, kChosenPathSize));
}

int ShowMessageBox(HWND owner, const char* caption, const char* text, int iconId) {
    MSGBOXPARAMSA box{};
    box.cbSize = sizeof box;
    box.hwndOwner = owner;
    box.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    box.lpszText = text;
    box.lpszCaption = caption;
    box.dwStyle = MB_OK | MB_USERICON | MB_TOPMOST;
    box.lpszIcon = MAKEINTRESOURCEA(iconId);
    box.dwLanguageId = GetSystemDefaultLangID();
    return MessageBoxIndirectA(&box);
}

// The folder operations walk the tree with plain file calls rather than through the
// shell's SHFileOperationA: the shell sends a change notification for every file,
// which under Wine made removing an unpacked archive of 200 files take longer than
// packing it (0.75 s against 0.16 s file by file). Neither walks into a folder link
// (a junction or directory symbolic link), and a copy replaces a file by a new one
// instead of writing into it, so that nothing outside the trees is touched: not
// the target of a link, nor a file that shares its data with one of them through a
// hard link.
namespace {

bool IsRealFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CopyFileAnew(const std::string& from, const std::string& to) {
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A folder where the file must go is never replaced; a folder link neither.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        if (attributes != FILE_ATTRIBUTE_NORMAL)
            SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(to.c_str()))
            return false;
    }
    return CopyFileA(from.c_str(), to.c_str(), TRUE) != FALSE;
}

// Copies the contents of the folder `from` into the folder `to`, made when missing.
bool CopyTree(const std::string& from, const std::string& to) {
    if (!CreateDirectoryA(to.c_str(), nullptr) && !IsRealFolder(GetFileAttributesA(to.c_str())))
        return false;
    bool copied = true;
    // Exact names only (win32/folder_listing.h); links are not copied.
    for (const win32::ListedItem& item : win32::ListFolder(from).items) {
        const std::string path = from + "\\" + item.name;
        const std::string target = to + "\\" + item.name;
        if (item.kind == win32::ItemKind::Folder)
            copied = CopyTree(path, target) && copied;
        else if (item.kind == win32::ItemKind::File)
            copied = CopyFileAnew(path, target) && copied;
    }
    return copied;
}

}  // namespace

bool CopyFolder(const std::string& source, const std::string& destination) {
    if (!IsRealFolder(GetFileAttributesA(source.c_str())) ||
        !IsRealFolder(GetFileAttributesA(destination.c_str())))
        return false;
    const std::size_t cut = source.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? source : source.substr(cut + 1);
    return !name.empty() && CopyTree(source, destination + "\\" + name);
}

void DeleteFolder(const std::string& path) {
    // Not the shell's delete, which walks into links: the elevated patcher would
    // remove whatever a link planted in its folders points to.
    win32::RemoveTree(path);
}

}  // namespace patcher
