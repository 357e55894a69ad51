#include "app/payloads.h"

#include <windows.h>

#include <vector>

#include "app/folders.h"
#include "app/own_patch.h"
#include "win/time_stamps.h"
#include "win32/admin_folder.h"
#include "win32/path_text.h"
#include "win32/plain_folders.h"
#include "win32/resource_bytes.h"
#include "win32/unique_handle.h"

namespace patcher {

namespace {

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes,
              std::optional<std::int64_t> lastWriteTime) {
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr) || written != size)
        return false;
    // Set on the open handle, after the write that would otherwise move it. The time is
    // chosen for the stamp the library's packers will read from it, not for the
    // clock: read through local time, a plain UTC time would pack an hour apart on
    // machines with and without daylight saving in effect.
    if (lastWriteTime) {
        const FILETIME time = kvr::FileTimePackedAs(*lastWriteTime, kvr::ZoneBias());
        return SetFileTime(file, nullptr, nullptr, &time) != 0;
    }
    return true;
}

// CREATE_NEW fails on any name that exists: a file, a link (not followed) or a hard
// link to a file elsewhere.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::optional<std::int64_t> lastWriteTime) {
    win32::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    if (WriteAll(file.get(), bytes, lastWriteTime) && file.close())
        return true;
    file.reset();
    DeleteFileA(path.c_str());
    return false;
}

bool ReplaceWithNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::optional<std::int64_t> lastWriteTime) {
    const std::string random = win32::RandomName(".");
    if (random.empty())
        return false;
    const std::string fresh = path + random + ".new";
    if (!WriteNewFile(fresh, bytes, lastWriteTime))
        return false;
    // Fails, as writing over it would, while another program holds the earlier copy
    // open (or has it loaded).
    if (MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(fresh.c_str());
    return false;
}

}  // namespace

bool SaveResourceToFile(const char* resourceType, const char* resourceName, const std::string& root,
                        const std::string& relativePath, Existing existing,
                        std::optional<std::int64_t> lastWriteTime) {
    const auto bytes = win32::ResourceBytes(GetModuleHandleA(nullptr), resourceName, resourceType);
    if (!bytes)
        return false;
    std::vector<win32::FileHandle> heldFolders;
    if (!win32::CreatePlainFolders(root, win32::FolderOf(relativePath), heldFolders))
        return false;
    const std::string path = root + relativePath;
    return existing == Existing::Refuse ? WriteNewFile(path, *bytes, lastWriteTime)
                                        : ReplaceWithNewFile(path, *bytes, lastWriteTime);
}

bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots,
                 std::optional<std::int64_t> lastWriteTime) {
    for (const ManifestRow& row : rows) {
        const bool inWorkingFolder = row.root == ManifestRoot::TemporaryRoot;
        if (!SaveResourceToFile(
                row.resourceType, row.resourceName,
                inWorkingFolder ? roots.temporaryRoot : roots.systemFolder, row.relativePath,
                inWorkingFolder ? Existing::Refuse : Existing::Replace, lastWriteTime))
            return false;
    }
    return true;
}

bool ExtractPayloads() {
    const OwnPatch& patch = ThisPatch();
    return patch.valid() &&
           ExtractRows(patch.manifest(), {TemporaryRoot(), SystemFolder()}, patch.time());
}

}  // namespace patcher
