#pragma once

// Links planted as an attacker outside Wine would plant them. This Wine cannot make
// symbolic links itself (CreateSymbolicLinkA fails), so they are made from the Unix
// side: `ln -s`, run as a Unix program (Wine starts an ELF file named to
// CreateProcess). Wine shows a Unix link to a folder as a reparse point, and one to
// a file as the file. Windows builds only.

#include <windows.h>

#include <string>

namespace support {

// The Unix path of a Windows path under Wine; empty elsewhere.
inline std::string UnixPathOf(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr)
        return {};
    std::wstring wide(windowsPath.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, windowsPath.data(),
                                    static_cast<int>(windowsPath.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    char* unix = convert(wide.c_str());
    if (unix == nullptr)
        return {};
    std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

namespace wine_links_detail {

// Runs a Unix program (its command line without quotes) and waits, up to 30 s, for
// `done` to hold. Wine hands a Unix program over to the system and reports the
// process ended at once, with no exit code of the program's.
template <class Done>
bool RunUnix(std::string command, Done done) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int waited = 0; waited < 3000; ++waited, Sleep(10))
        if (done())
            return true;
    return false;
}

// Listed also when it is a link that dangles.
inline bool Listed(const std::string& path) {
    WIN32_FIND_DATAA found;
    const HANDLE listing = FindFirstFileA(path.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return false;
    FindClose(listing);
    return true;
}

inline bool Quotable(const std::string& path) {
    return !path.empty() && path.find(' ') == std::string::npos;
}

}  // namespace wine_links_detail

// Makes `link` a Unix symbolic link to `target` (both Windows paths); true once the
// link is there. False outside Wine and for paths with spaces.
inline bool MakeUnixLink(const std::string& target, const std::string& link) {
    using namespace wine_links_detail;
    const std::string from = UnixPathOf(target);
    const std::string to = UnixPathOf(link);
    if (!Quotable(from) || !Quotable(to))
        return false;
    return RunUnix("/bin/ln -s " + from + " " + to, [&] { return Listed(link); });
}

// Removes the link `link` itself from the Unix side (Wine's DeleteFileA removes
// what a link to a file points to); true once it is gone.
inline bool RemoveUnixLink(const std::string& link) {
    using namespace wine_links_detail;
    const std::string path = UnixPathOf(link);
    if (!Quotable(path))
        return false;
    return RunUnix("/bin/rm -f " + path, [&] { return !Listed(link); });
}

// Removes a tree from the Unix side, links as links (Wine cannot remove a link
// without touching its target); true once it is gone.
inline bool RemoveUnixTree(const std::string& path) {
    using namespace wine_links_detail;
    const std::string unixPath = UnixPathOf(path);
    if (!Quotable(unixPath))
        return false;
    return RunUnix("/bin/rm -rf " + unixPath, [&] { return !Listed(path); });
}

}  // namespace support
