/*
 * Decides whether an unpacked archive already holds every payload file byte for byte.
 * PayloadsAlreadyInPlace starts AllPresent, which lists the payload folder and recurses into
 * sub-folders with the matching unpacked path. It compares each file with SameBytes and counts the
 * files on the way. A link, an incomplete listing or any difference ends the walk with false, and
 * a group with no files also gives false.
 */
#include "app/payload_match.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "win32/folder_listing.h"
#include "win32/unique_handle.h"

namespace patcher {

namespace {

using win32::FileHandle;

constexpr DWORD kChunk = 64 * 1024;

// Only read sharing is allowed, so a file another handle holds open for writing fails to open and
// counts as a mismatch.
FileHandle OpenForReading(const std::string& path) {
    return FileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool SameBytes(const std::string& first, const std::string& second) {
    const FileHandle a = OpenForReading(first);
    const FileHandle b = OpenForReading(second);
    LARGE_INTEGER sizeA;
    LARGE_INTEGER sizeB;
    if (!a.valid() || !b.valid() || !GetFileSizeEx(a.get(), &sizeA) ||
        !GetFileSizeEx(b.get(), &sizeB) || sizeA.QuadPart != sizeB.QuadPart)
        return false;
    std::vector<char> bufferA(kChunk);
    std::vector<char> bufferB(kChunk);
    for (LONGLONG left = sizeA.QuadPart; left > 0;) {
        // Reads in 64 KiB chunks: a 150,000-byte file takes 65,536, then 65,536, then 18,928
        // bytes.
        const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        DWORD gotA = 0;
        DWORD gotB = 0;
        // A short read on either side counts as a mismatch and is not retried.
        if (!ReadFile(a.get(), bufferA.data(), want, &gotA, nullptr) ||
            !ReadFile(b.get(), bufferB.data(), want, &gotB, nullptr) || gotA != want ||
            gotB != want || std::memcmp(bufferA.data(), bufferB.data(), want) != 0)
            return false;
        left -= want;
    }
    return true;
}

// Walks `payloadFolder` depth-first; counts the files seen in `files`. A folder
// that cannot be listed whole, a name without an exact ANSI form or a link means the
// payloads are not known to be in place.
bool AllPresent(const std::string& payloadFolder, const std::string& unpackedFolder, int& files) {
    const win32::FolderListing listing = win32::ListFolder(payloadFolder);
    if (!listing.listedToEnd || listing.skippedNames != 0)
        return false;
    for (const win32::ListedItem& item : listing.items) {
        const std::string payload = payloadFolder + "\\" + item.name;
        const std::string unpacked = unpackedFolder + "\\" + item.name;
        switch (item.kind) {
            case win32::ItemKind::Folder:
                if (!AllPresent(payload, unpacked, files))
                    return false;
                break;
            case win32::ItemKind::File:
                ++files;
                if (!SameBytes(payload, unpacked))
                    return false;
                break;
            case win32::ItemKind::Link:
                return false;
        }
    }
    return true;
}

}  // namespace

bool PayloadsAlreadyInPlace(const std::string& payloadFolder, const std::string& unpackedFolder) {
    int files = 0;
    // The count matters only when every file matched, because AllPresent stops at the first
    // mismatch.
    return AllPresent(payloadFolder, unpackedFolder, files) && files > 0;
}

}  // namespace patcher
