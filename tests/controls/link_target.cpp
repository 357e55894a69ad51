// Opened by the hyperlink tests as the link's address: appends one line to
// "<this program>.opened" so the test can see that, and how often, it was opened.
#include <windows.h>

#include "win32/unique_handle.h"

int main() {
    char path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcatA(path, ".opened");
    win32::FileHandle marker(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!marker)
        return 1;
    DWORD written = 0;
    WriteFile(marker.get(), "opened\r\n", 8, &written, nullptr);
    return 0;
}
