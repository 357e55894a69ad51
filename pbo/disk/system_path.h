#pragma once

// The one form in which the tool hands a path to the system's file calls. Paths
// elsewhere stay as the user wrote them (relative, "/" or "\"), and messages show
// that form; each file call takes SystemPath(path) instead.
//
// Windows: a path of more than MAX_PATH (260) characters fails in every file call
// unless it is given in the form that the system passes on unparsed: "\\?\C:\..."
// for a drive, "\\?\UNC\server\share\..." for a share. That form turns off the
// system's own clean-up of the text ("/" to "\", "." and "..", the current folder
// of a relative path), so the path is first made full by GetFullPathNameW, which
// does all of that and takes paths of any length. A device ("NUL", "CON",
// "\\.\pipe\name") is passed on as it is, and a path already in the unparsed form
// too but for the "\" at its end past its root ("\\?\C:\mods\" is "\\?\C:\mods",
// which the C library's calls take).
// Elsewhere the path itself: Linux has no such limit.

#include <filesystem>

namespace pbo {

std::filesystem::path SystemPath(const std::filesystem::path& path);

}  // namespace pbo
