#pragma once

// Reads resources/patch_manifest.txt: one payload a line, "<archive base
// name><TAB><inner path>", row n being the resource PATCHn. Blank lines and
// lines starting with "#" are not rows.

#include <string>
#include <vector>

namespace demo {

struct ManifestRow {
    std::string base;       // WRMCONFIG, WRMKORV1, ...
    std::string innerPath;  // "\" separators
};

// False when the file cannot be read or a row has no tab.
bool ReadManifest(const std::string& path, std::vector<ManifestRow>& rows);

// The inner paths of one archive's rows, in manifest order.
std::vector<std::string> PayloadPathsOf(const std::vector<ManifestRow>& rows,
                                        const std::string& base);

}  // namespace demo
