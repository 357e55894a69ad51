#pragma once

// Writing the patch's payloads and the codec library out of the program's resources.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/patch_manifest.h"

namespace patcher {

// The folders a manifest row's relative path is appended to.
struct ManifestRoots {
    std::string temporaryRoot;  // ends with "\"
    std::string systemFolder;   // does not
};

// What a row's file does to anything already at its name.
enum class Existing {
    // The working folder's rows: nothing may be there, neither a file nor a link nor
    // a hard link to a file elsewhere; the row fails instead.
    Refuse,
    // The library in the system folder, rewritten by every run: the file is written
    // under a fresh name beside it and then renamed over the earlier one, which
    // replaces the name itself (a link or hard link there is replaced, never
    // written through) and leaves no half-written library in its place.
    Replace,
};

// Writes every row of the program's own patch manifest (ThisPatch) in order: the
// payloads under the temporary root's "extract\" folder, then the codec library
// into the system folder, each with the patch's own time as its last-write time.
// Stops at the first row that fails and returns false; the rows before it stay on
// disk. False at once when the program's patch cannot be read.
bool ExtractPayloads();
// The same for any rows; `lastWriteTime` (seconds since 1970-01-01 UTC), when
// given, is the time stamp the library's packers give each file
// (kvr::FileTimePackedAs), wherever the patch runs. Temporary-root rows are
// written Existing::Refuse, system-folder rows Existing::Replace.
bool ExtractRows(std::span<const ManifestRow> rows, const ManifestRoots& roots,
                 std::optional<std::int64_t> lastWriteTime = std::nullopt);

// Writes the resource of the given type and name of the program's own module to
// `root` + `relativePath`. The folders of `relativePath` are created level by level
// below `root`, and `root` and each level are held open as real folders
// (win32::CreatePlainFolders) until the file is written: nothing is written through
// a link standing where a folder goes. Gives the file the last-write time that
// packs as `lastWriteTime` when one is given. True when every byte was written and
// the time set; a file this call created and could not finish is removed.
bool SaveResourceToFile(const char* resourceType, const char* resourceName, const std::string& root,
                        const std::string& relativePath, Existing existing,
                        std::optional<std::int64_t> lastWriteTime = std::nullopt);

}  // namespace patcher
