/*
 * Lists a folder through the wide API, either by path with FindFirstFileW or through an open
 * handle with GetFileInformationByHandleEx, and hands each record to Take. Take drops "." and
 * "..", counts names that ExactItemName rejects, and stores the rest with their kind, attributes,
 * size and write time. ExactItemName rests on ExactAnsi, which converts to the ANSI code page
 * without best fit or default characters and then converts back through WidePath to prove the
 * round trip. Both listings set listedToEnd only when enumeration stopped with
 * ERROR_NO_MORE_FILES, so a failure partway keeps the items gathered so far but leaves it false.
 */
#include "folder_listing.h"

#include "unique_handle.h"

namespace win32 {

namespace {

// The ANSI text of `wide`, or nothing when any character has no exact form.
std::optional<std::string> ExactAnsi(std::wstring_view wide) {
    // An empty name is refused before any conversion is tried.
    if (wide.empty())
        return std::nullopt;
    // UTF-8 as the code page has no best fit, and refuses the default-character flag.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int wideSize = static_cast<int>(wide.size());
    // With no output buffer this call only measures: it returns the byte count the ANSI form
    // needs, for example 3 for L"abc" in a single-byte code page.
    const int size = WideCharToMultiByte(CP_ACP, flags, wide.data(), wideSize, nullptr, 0, nullptr,
                                         usedDefaultFlag);
    // Zero means the conversion failed. A set usedDefault means some character became the default
    // character, so the form is not exact.
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string ansi(static_cast<std::size_t>(size), '\0');
    // The second call writes the bytes. A count other than the measured one, or a default
    // character now, is refused too.
    if (WideCharToMultiByte(CP_ACP, flags, wide.data(), wideSize, ansi.data(), size, nullptr,
                            usedDefaultFlag) != size ||
        usedDefault)
        return std::nullopt;
    // A code page may still map two wide characters to one byte sequence without
    // calling it a default; only a round trip proves the form exact.
    if (WidePath(ansi) != wide)
        return std::nullopt;
    return ansi;
}

// Takes one listed item into `listing`, unless it is "." or ".." or its name has no
// exact form.
void Take(FolderListing& listing, std::wstring_view wideName, DWORD attributes, std::uint64_t size,
          const FILETIME& lastWriteTime) {
    // The listing reports the folder itself and its parent under these names. They are neither
    // items nor counted as skipped.
    if (wideName == L"." || wideName == L"..")
        return;
    std::optional<std::string> name = ExactItemName(wideName);
    // Rejected names are counted so that a caller can tell a full listing from one that left items
    // out.
    if (!name) {
        ++listing.skippedNames;
        return;
    }
    listing.items.push_back({std::move(*name), std::wstring(wideName), KindOfItem(attributes),
                             attributes, size, lastWriteTime});
}

}  // namespace

// The reparse bit is tested first because a junction carries the folder bit as well. So 0x410
// gives Link and 0x10 gives Folder.
ItemKind KindOfItem(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return ItemKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ItemKind::Folder : ItemKind::File;
}

// The flags are 0, the system's own ANSI-to-wide mapping. Any failure yields an empty string,
// which never equals the non-empty name ExactAnsi compares it with.
std::wstring WidePath(std::string_view path) {
    if (path.empty())
        return {};
    const int pathSize = static_cast<int>(path.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, path.data(), pathSize, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), pathSize, wide.data(), size);
    return wide;
}

std::optional<std::string> ExactItemName(std::wstring_view wideName) {
    std::optional<std::string> name = ExactAnsi(wideName);
    // An exact form is still refused when it is "." or "..", or holds "\", "/" or ":", since
    // joining it to its folder would then name another place.
    if (!name || *name == "." || *name == ".." || name->find_first_of("\\/:") != std::string::npos)
        return std::nullopt;
    return name;
}

FolderListing ListFolder(const std::string& folder) {
    FolderListing listing;
    WIN32_FIND_DATAW found;
    // Appending "\*" matches every entry. When the handle is valid, the first record is already in
    // found.
    const FindHandle find(FindFirstFileW((WidePath(folder) + L"\\*").c_str(), &found));
    if (!find.valid())
        return listing;
    do {
        // The 64-bit size is rebuilt from its halves: high 1 and low 5 give 4294967301.
        Take(listing, found.cFileName, found.dwFileAttributes,
             std::uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow, found.ftLastWriteTime);
    } while (FindNextFileW(find.get(), &found));
    // This is the error of the FindNextFileW that ended the loop. A folder that could not be
    // opened returned above with listedToEnd still false.
    listing.listedToEnd = GetLastError() == ERROR_NO_MORE_FILES;
    return listing;
}

FolderListing ListOpenFolder(HANDLE folder) {
    FolderListing listing;
    // Records are 8-byte aligned; the buffer is too.
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    // 64 KiB in bytes: 8192 LONGLONGs of 8 bytes each.
    const DWORD bufferSize = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
    // The restart class makes the first call begin at the folder's first entry even if the handle
    // was listed before. Every later call continues from where the last stopped.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer.data(), bufferSize)) {
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        // Records are chained by NextEntryOffset from the start of the buffer. The last record of
        // a batch has an offset of zero.
        for (std::size_t offset = 0;;) {
            const auto* item = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            FILETIME written;
            written.dwLowDateTime = static_cast<DWORD>(item->LastWriteTime.QuadPart);
            written.dwHighDateTime = static_cast<DWORD>(item->LastWriteTime.QuadPart >> 32);
            // FileNameLength counts bytes and the name has no terminator, so the view's length
            // comes from it.
            Take(listing, std::wstring_view(item->FileName, item->FileNameLength / sizeof(WCHAR)),
                 item->FileAttributes, static_cast<std::uint64_t>(item->EndOfFile.QuadPart),
                 written);
            if (item->NextEntryOffset == 0)
                break;
            offset += item->NextEntryOffset;
        }
    }
    // The loop ends only when the call fails. ERROR_NO_MORE_FILES is the normal end; any other
    // error leaves listedToEnd false.
    listing.listedToEnd = GetLastError() == ERROR_NO_MORE_FILES;
    return listing;
}

}  // namespace win32
