#include "unix_link.h"

#include <windows.h>

#include <vector>

#include "unique_handle.h"

namespace support {

namespace {

using UnixFileNameFunction = char*(CDECL*)(const WCHAR*);

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

// Starts a Unix program by its Unix path; Wine hands the arguments over as they
// stand. Neither its end nor its exit code comes back through Wine's handle: the
// caller waits for what it does (Settled).
bool RunUnix(const std::wstring& commandLine) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    const win32::KernelHandle thread(process.hThread);
    const win32::KernelHandle child(process.hProcess);
    return true;
}

// Waits until `path` exists (or, with `exists` false, is gone), for at most a minute.
bool Settled(const std::string& path, bool exists) {
    for (int i = 0; i < 6000; ++i) {
        if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == exists)
            return true;
        Sleep(10);
    }
    return false;
}

std::wstring Quoted(const std::string& text) {
    return L"\"" + Wide(text) + L"\"";
}

}  // namespace

std::string UnixPathOf(const std::string& windowsPath) {
    const auto unixFileName = reinterpret_cast<UnixFileNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName)
        return {};
    char* path = unixFileName(Wide(windowsPath).c_str());
    if (!path)
        return {};
    std::string result = path;
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

bool MakeUnixSymlink(const std::string& target, const std::string& link) {
    const std::string unixTarget = UnixPathOf(target);
    const std::string unixLink = UnixPathOf(link);
    if (unixTarget.empty() || unixLink.empty())
        return false;
    return RunUnix(L"/bin/ln -s " + Quoted(unixTarget) + L" " + Quoted(unixLink)) &&
           Settled(link, true);
}

bool RemoveUnixTree(const std::string& windowsPath) {
    const std::string unixPath = UnixPathOf(windowsPath);
    return !unixPath.empty() && RunUnix(L"/bin/rm -rf " + Quoted(unixPath)) &&
           Settled(windowsPath, false);
}

}  // namespace support
