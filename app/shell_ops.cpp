#include "shell_ops.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

#include "path_text.h"
#include "tree_removal.h"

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

constexpr FILEOP_FLAGS kQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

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

bool CopyFolder(const std::string& source, const std::string& destination) {
    char sourceList[1024] = {};
    std::strncpy(sourceList, source.c_str(), sizeof sourceList - 2);
    const std::string destinationList = win32::ShellPathList(destination);

    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = sourceList;
    operation.pTo = destinationList.c_str();
    operation.fFlags = kQuietFlags;
    return SHFileOperationA(&operation) == 0;
}

void DeleteFolder(const std::string& path) {
    // Not the shell's delete, which walks into links: the elevated patcher would
    // remove whatever a link planted in its folders points to.
    win32::RemoveTree(path);
}

}  // namespace patcher
