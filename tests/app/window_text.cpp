#include "window_text.h"

#include <vector>

namespace e2e {

namespace {
constexpr UINT kTimeoutMs = 2000;
}

std::string ReadWindowText(HWND window) {
    // One message with a buffer larger than any text here: asking for the
    // length first would race with a text that changes between the two.
    std::vector<char> buffer(4096, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, kTimeoutMs,
                             &copied))
        return {};
    return std::string(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

bool WriteWindowText(HWND window, const std::string& text) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                               SMTO_ABORTIFHUNG, kTimeoutMs, &result) != 0;
}

std::string ClassNameOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace e2e
