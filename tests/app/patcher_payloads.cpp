/*
 * Reads the patcher's archive list and its payloads out of the executable's resources.
 * LoadArchiveList splits a text resource into base names, and LoadPayloads pairs each manifest row
 * with its numbered binary resource. Both open the file as a data file and release it when the
 * handle goes out of scope.
 */
#include "patcher_payloads.h"

#include <windows.h>

#include "win32/resource_bytes.h"
#include "win32/unique_handle.h"

namespace e2e {

bool LoadArchiveList(const std::string& patcherPath, std::vector<std::string>& bases,
                     std::string& error) {
    bases.clear();
    win32::ModuleHandle patcher(
        LoadLibraryExA(patcherPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const auto bytes =
        patcher ? win32::ResourceBytes(patcher.get(), "ARCHIVES", "PATCHINFO") : std::nullopt;
    if (!bytes) {
        error = "the patcher holds no archive list (ARCHIVES of type PATCHINFO): " + patcherPath;
        return false;
    }
    std::string line;
    // Splits on LF and drops every CR: "A\r\n\r\nB" gives {"A", "B"}, because empty lines are
    // skipped.
    for (const std::uint8_t c : *bytes) {
        if (c == '\n') {
            if (!line.empty())
                bases.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    // A last line without a newline still counts.
    if (!line.empty())
        bases.push_back(line);
    // A resource with no names at all also returns false.
    return !bases.empty();
}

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
        // Row 0 is "PATCH1", so the resource numbers start at 1.
        const std::string name = "PATCH" + std::to_string(row + 1);
        HRSRC found = FindResourceA(patcher.get(), name.c_str(), "RCDATA1");
        HGLOBAL loaded = found ? LoadResource(patcher.get(), found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes) {
            error = "the patcher holds no resource " + name + " of type RCDATA1";
            return false;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // The payload's size comes from SizeofResource, not from any terminator in the data.
        payloads.push_back({rows[row].base, rows[row].innerPath,
                            demo::Bytes(first, first + SizeofResource(patcher.get(), found))});
    }
    return true;
}

}  // namespace e2e
