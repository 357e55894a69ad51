#include "payloads.h"

#include <windows.h>

#include "folder_ops.h"
#include "folders.h"
#include "path_text.h"
#include "resource_bytes.h"
#include "unique_handle.h"

namespace patcher {

bool SaveResourceToFile(const char* resourceType, const char* resourceName, const char* path) {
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
    return WriteFile(file.get(), bytes->data(), size, &written, nullptr) && written == size;
}

bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots) {
    for (const ManifestRow& row : rows) {
        const std::string& root =
            row.root == ManifestRoot::TemporaryRoot ? roots.temporaryRoot : roots.systemFolder;
        const std::string path = root + row.relativePath;
        if (!SaveResourceToFile(row.resourceType, row.resourceName, path.c_str())) {
            return false;
        }
    }
    return true;
}

bool ExtractPayloads() {
    return ExtractRows(kPatchManifest, {TemporaryRoot(), SystemFolder()});
}

}  // namespace patcher
