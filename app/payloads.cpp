#include "payloads.h"

#include <windows.h>

#include <string>

#include "folders.h"
#include "win_handles.h"

namespace {

// Creates every missing folder of `folder`, outermost first. Failures are not looked
// at: a folder that could not be made shows up when the file inside it is created.
void CreateFolderChain(const std::string& folder) {
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] == '\\' && i > 0 && folder[i - 1] != ':') {
            CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
        }
    }
    CreateDirectoryA(folder.c_str(), nullptr);
}

std::string FolderPart(const std::string& path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

bool SaveResourceToFile(const char* resource_type, const char* resource_name, const char* path) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, resource_name, resource_type);
    if (found == nullptr) {
        return false;
    }
    const DWORD size = SizeofResource(module, found);
    // Resource memory belongs to the loaded image; there is nothing to free.
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return false;
    }

    const std::string folder = FolderPart(path);
    if (!folder.empty() && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        CreateFolderChain(folder);
    }

    UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        return false;
    }
    DWORD written = 0;
    return WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
}

bool ExtractRows(std::span<const ManifestRow> rows) {
    const std::string temporary_root = TemporaryRoot();
    const std::string system_folder = SystemFolder();
    for (const ManifestRow& row : rows) {
        const std::string& root =
            row.root == ManifestRoot::kTemporaryRoot ? temporary_root : system_folder;
        const std::string path = root + row.relative_path;
        if (!SaveResourceToFile(row.resource_type, row.resource_name, path.c_str())) {
            return false;
        }
    }
    return true;
}

bool ExtractPayloads() {
    return ExtractRows(kPatchManifest);
}
