/*
 * Finds, loads and locks the resource in turn, stopping at the first step that fails. The locked
 * bytes are then wrapped with SizeofResource's count.
 */
#include "win32/resource_bytes.h"

namespace win32 {

std::optional<std::span<const std::uint8_t>> ResourceBytes(HMODULE module, const char* name,
                                                           const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
    if (!data)
        return std::nullopt;
    return std::span<const std::uint8_t>(data, SizeofResource(module, found));
}

}  // namespace win32
