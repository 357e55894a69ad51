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

// `full` without the "\\" at its end past its root (`rootLength` characters, its
// "\\" included), which stands for the same folder but which some of the C
// library's calls refuse.
std::wstring WithoutTrailingSeparators(std::wstring full, std::size_t rootLength) {
    while (full.size() > rootLength && full.back() == L'\\')
        full.pop_back();
    return full;
}

// The length of the root of an unparsed path, "\\?\C:\", "\\?\UNC\server\share\" or
// "\\?\Volume{...}\", its last "\\" included.
std::size_t UnparsedRootLength(const std::wstring& given) {
    std::size_t end = given.find(
        L'\\', given.starts_with(kUnparsedShare) ? kUnparsedShare.size() : kUnparsed.size());
    if (end != std::wstring::npos && given.starts_with(kUnparsedShare))
        end = given.find(L'\\', end + 1);
    return end == std::wstring::npos ? given.size() : end + 1;
}

}  // namespace

std::filesystem::path SystemPath(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(kUnparsed))
        return std::filesystem::path(WithoutTrailingSeparators(given, UnparsedRootLength(given)));
    if (given.empty() || given.starts_with(kDevice) || given.starts_with(kObjectManager))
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
    full = WithoutTrailingSeparators(std::move(full), rootLength);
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
