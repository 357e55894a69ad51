/*
 * Copies a resource's bytes into a string, giving an empty string when the resource is missing,
 * empty or the copy throws.
 */
#include "controls/resource_text.h"

#include "win32/resource_bytes.h"

std::string LoadResourceText(HMODULE module, const char* name, const char* type) {
    const auto bytes = win32::ResourceBytes(module, name, type);
    if (!bytes || bytes->empty())
        return {};
    try {
        return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } catch (...) {
        return {};
    }
}
