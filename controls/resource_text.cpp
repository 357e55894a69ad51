#include "resource_text.h"

std::string LoadResourceText(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return {};
    // Resource memory belongs to the module: nothing to free.
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return {};
    const DWORD size = SizeofResource(module, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    if (!data || size == 0)
        return {};
    try {
        return std::string(data, size);
    } catch (...) {
        return {};
    }
}
