#pragma once

// A resource's bytes as a string, for the texts the controls show.

#include <windows.h>

#include <string>

// The bytes of a resource as a string (bytes after an inner NUL included; c_str()
// adds the terminating NUL). Module 0 is the program's own module; name and type are
// as FindResourceA takes them. Empty when the resource is missing or unreadable.
std::string LoadResourceText(HMODULE module, const char* name, const char* type);
