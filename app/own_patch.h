#pragma once

// The patch this program carries, read once from its own resources (names in
// patch/patch_resources.h): the manifest rows with the codec library's row after
// them, the archives to ask for, the patch's time and the main window's texts.
// Built by `pbo patch build` or by the project's build from the same rules
// (patch/patch_text.h), and checked against them again here: a patch whose texts
// are missing or break a rule has no rows and no archives, so that its run stops at
// once with error 1.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/patch_manifest.h"

namespace patcher {

class OwnPatch {
  public:
    // The texts of a patch, as the resources carry them; nullopt for a missing one.
    struct Texts {
        std::optional<std::string> manifest, archives, time, caption, versionStep;
    };
    // Reads the patch of `module`.
    explicit OwnPatch(HMODULE module);
    explicit OwnPatch(const Texts& texts);
    OwnPatch(const OwnPatch&) = delete;
    OwnPatch& operator=(const OwnPatch&) = delete;

    bool valid() const { return !manifest_.empty(); }
    // Every payload row in manifest order, then the codec library.
    const std::vector<ManifestRow>& manifest() const { return manifest_; }
    // The archives' base names, in the order the player is asked for them.
    const std::vector<std::string>& archiveBases() const { return archiveBases_; }
    std::int64_t time() const { return time_; }
    // Empty when the program carries none: the template's own text stays.
    const std::string& caption() const { return caption_; }
    const std::string& versionStep() const { return versionStep_; }

  private:
    std::vector<ManifestRow> manifest_;
    std::vector<std::string> archiveBases_;
    std::int64_t time_ = 0;
    std::string caption_;
    std::string versionStep_;
    std::deque<std::string> texts_;  // what the rows point into; a deque never moves them
};

// The program's own patch, read on first use.
const OwnPatch& ThisPatch();

}  // namespace patcher
