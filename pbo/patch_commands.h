#pragma once

// `pbo patch build` and `pbo patch make`: a patcher made from the released one with
// an author's patch, and a patch made from two versions of the add-on.

#include <optional>
#include <string>

namespace pbo {

struct PatchBuildOptions {
    std::optional<std::string> archives;  // --archives A,B,...: the base names asked for
    std::optional<std::string> caption;
    std::optional<std::string> versionStep;
    std::optional<std::string> banner;   // a .bmp file
    std::optional<std::string> credits;  // a text file
};

// Writes OUT, the TEMPLATE patcher carrying the patch that MANIFEST lists with its
// files under FILES_DIR (<FILES_DIR>/<ARCHIVE BASE>/<inner path>). Every rule is
// checked before anything is written; a broken one is named with its file, exit 2,
// and OUT is neither written nor left half-written. The patch's time is
// SOURCE_DATE_EPOCH when set, else the template's: the same inputs give the same
// program on every system.
int BuildPatch(const std::string& manifest, const std::string& filesDir,
               const std::string& templatePath, const std::string& out,
               const PatchBuildOptions& options);

}  // namespace pbo
