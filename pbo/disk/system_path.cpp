#include "disk/system_path.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>
#endif

namespace pbo {

#ifdef _WIN32

namespace {

constexpr std::wstring_view kUnparsed = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kObjectManager = L"\\??\\";
constexpr std::wstring_view kShare = L"\\\\";
constexpr std::wstring_view kUnparsedShare = L"\\\\?\\UNC\\";

// The full path of `given` as GetFullPathNameW makes it; empty when it cannot.
std::wstring FullPath(const std::wstring& given) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // too small: `length` counts the terminating zero
    }
}

}  // namespace

std::filesystem::path SystemPath(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.empty() || given.starts_with(kUnparsed) || given.starts_with(kDevice) ||
        given.starts_with(kObjectManager))
        return path;
    std::wstring full = FullPath(given);
    if (full.empty() || full.starts_with(kDevice) || full.starts_with(kUnparsed))
        return full.empty() ? path : std::filesystem::path(full);
    // A name ending in "\" stands for the same folder, but some of the C library's
    // calls refuse it; a root ("C:\", "\\server\share\") keeps its own.
    const bool share = full.starts_with(kShare);
    std::size_t rootLength = 3;  // "C:\"
    if (share) {
        const std::size_t shareEnd = full.find(L'\\', full.find(L'\\', kShare.size()) + 1);
        rootLength = shareEnd == std::wstring::npos ? full.size() : shareEnd + 1;
    }
    while (full.size() > rootLength && full.back() == L'\\')
        full.pop_back();
    if (share)
        return std::filesystem::path(std::wstring(kUnparsedShare) + full.substr(kShare.size()));
    return std::filesystem::path(std::wstring(kUnparsed) + full);
}

#else

std::filesystem::path SystemPath(const std::filesystem::path& path) {
    return path;
}

#endif

}  // namespace pbo
