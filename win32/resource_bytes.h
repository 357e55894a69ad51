#pragma once

// The bytes of a resource in a loaded module, without copying them.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

namespace win32 {

// The bytes of a resource of `module` (0: the program's own), name and type as
// FindResourceA takes them; empty when the resource is missing or cannot be
// loaded. The bytes belong to the loaded image: nothing to free, valid while the
// module stays loaded.
std::optional<std::span<const std::uint8_t>> ResourceBytes(HMODULE module, const char* name,
                                                           const char* type);

}  // namespace win32
