#include "app/payloads.h"

#include <windows.h>

#include "app/folders.h"
#include "win/time_stamps.h"
#include "win32/folder_ops.h"
#include "win32/path_text.h"
#include "win32/resource_bytes.h"
#include "win32/unique_handle.h"

namespace patcher {

bool SaveResourceToFile(const char* resourceType, const char* resourceName, const char* path,
                        std::optional<std::int64_t> lastWriteTime) {
    const auto bytes = win32::ResourceBytes(GetModuleHandleA(nullptr), resourceName, resourceType);
    if (!bytes) {
        return false;
    }
    // Failures are not looked at: a folder that could not be made shows up when the
    // file inside it is created.
    const std::string folder(win32::FolderOf(path));
    if (!folder.empty()) {
        win32::CreateFolderChain(folder);
    }

    win32::FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    const auto size = static_cast<DWORD>(bytes->size());
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes->data(), size, &written, nullptr) || written != size) {
        return false;
    }
    // Set on the open handle, after the write that would otherwise move it. The time is
    // chosen for the stamp the library's packers will read from it, not for the
    // clock: read through local time, a plain UTC time would pack an hour apart on
    // machines with and without daylight saving in effect.
    if (lastWriteTime) {
        const FILETIME time = kvr::FileTimePackedAs(*lastWriteTime, kvr::ZoneBias());
        return SetFileTime(file.get(), nullptr, nullptr, &time) != 0;
    }
    return true;
}

bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots,
                 std::optional<std::int64_t> lastWriteTime) {
    for (const ManifestRow& row : rows) {
        const std::string& root =
            row.root == ManifestRoot::TemporaryRoot ? roots.temporaryRoot : roots.systemFolder;
        const std::string path = root + row.relativePath;
        if (!SaveResourceToFile(row.resourceType, row.resourceName, path.c_str(), lastWriteTime)) {
            return false;
        }
    }
    return true;
}

bool ExtractPayloads() {
    return ExtractRows(kPatchManifest, {TemporaryRoot(), SystemFolder()}, kPatchTime);
}

}  // namespace patcher
