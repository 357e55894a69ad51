#include "shell_ops.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

namespace {

#if !defined(_WIN64)
// The record forms the program is specified with, as a 32-bit build lays them out.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);
static_assert(sizeof(MSGBOXPARAMSA) == 40);
#endif

// The chooser's state is kept between calls: one record, one path buffer.
constexpr DWORD kChosenPathSize = 260;
OPENFILENAMEA chooser;
char chosen_path[kChosenPathSize];

constexpr FILEOP_FLAGS kQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

// The shell reads its path lists up to a double NUL; std::string adds the second.
std::string DoubleNul(const std::string& path) {
    return path + '\0';
}

}  // namespace

std::string ChooseArchiveFile(HWND owner, const char* filter) {
    std::memset(chosen_path, 0, sizeof chosen_path);
    std::memset(&chooser, 0, sizeof chooser);
    // The short, pre-Windows 2000 form of the record (76 bytes in a 32-bit build).
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    chooser.hwndOwner = owner;
    chooser.hInstance = GetModuleHandleA(nullptr);
    chooser.lpstrFilter = filter;
    chooser.lpstrFile = chosen_path;
    chooser.nMaxFile = kChosenPathSize;
    chooser.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    if (!GetOpenFileNameA(&chooser)) {
        return {};
    }
    return std::string(chosen_path, strnlen(chosen_path, kChosenPathSize));
}

int ShowMessageBox(HWND owner, const char* caption, const char* text, int icon_id) {
    MSGBOXPARAMSA box{};
    box.cbSize = sizeof box;
    box.hwndOwner = owner;
    box.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    box.lpszText = text;
    box.lpszCaption = caption;
    box.dwStyle = MB_OK | MB_USERICON | MB_TOPMOST;
    box.lpszIcon = MAKEINTRESOURCEA(icon_id);
    box.dwLanguageId = GetSystemDefaultLangID();
    return MessageBoxIndirectA(&box);
}

bool CopyFolder(const std::string& source, const std::string& destination) {
    char source_list[1024] = {};
    std::strncpy(source_list, source.c_str(), sizeof source_list - 2);
    const std::string destination_list = DoubleNul(destination);

    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = source_list;
    operation.pTo = destination_list.c_str();
    operation.fFlags = kQuietFlags;
    return SHFileOperationA(&operation) == 0;
}

void DeleteFolder(const std::string& path) {
    const std::string source_list = DoubleNul(path);
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = source_list.c_str();
    operation.fFlags = kQuietFlags;
    // Without FOF_ALLOWUNDO the folder is removed for good, not sent to the bin.
    SHFileOperationA(&operation);
}
