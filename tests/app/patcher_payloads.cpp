#include "patcher_payloads.h"

#include <windows.h>

#include "win32/unique_handle.h"

namespace e2e {

bool LoadPayloads(const std::string& patcherPath, const std::vector<demo::ManifestRow>& rows,
                  std::vector<Payload>& payloads, std::string& error) {
    payloads.clear();
    // As a data file: the loader maps the resources and runs none of its code.
    win32::ModuleHandle patcher(
        LoadLibraryExA(patcherPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!patcher) {
        error = "cannot open the patcher's resources: " + patcherPath;
        return false;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string name = "PATCH" + std::to_string(row + 1);
        HRSRC found = FindResourceA(patcher.get(), name.c_str(), "RCDATA1");
        HGLOBAL loaded = found ? LoadResource(patcher.get(), found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes) {
            error = "the patcher holds no resource " + name + " of type RCDATA1";
            return false;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        payloads.push_back({rows[row].base, rows[row].innerPath,
                            demo::Bytes(first, first + SizeofResource(patcher.get(), found))});
    }
    return true;
}

}  // namespace e2e
