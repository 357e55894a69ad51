/*
 * Reads the patch from the program's own resources and turns it into manifest rows. The module
 * constructor fetches five texts of the info type, with a missing one as nullopt, and hands them
 * to the Texts constructor, which parses and checks them. A missing or failing text leaves the
 * object without rows, so valid() is false. ThisPatch builds the single instance from the running
 * executable on first use.
 */
#include "app/own_patch.h"

#include <string_view>

#include "patch/patch_resources.h"
#include "patch/patch_text.h"
#include "win32/resource_bytes.h"

namespace patcher {
namespace {

std::optional<std::string> ResourceText(HMODULE module, std::string_view name) {
    const auto bytes = win32::ResourceBytes(module, std::string(name).c_str(),
                                            std::string(patch::kInfoType).c_str());
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

OwnPatch::OwnPatch(HMODULE module)
    : OwnPatch(Texts{
          ResourceText(module, patch::kManifestName), ResourceText(module, patch::kArchivesName),
          ResourceText(module, patch::kTimeName), ResourceText(module, patch::kCaptionName),
          ResourceText(module, patch::kVersionStepName)}) {}

OwnPatch::OwnPatch(const Texts& texts) {
    caption_ = texts.caption.value_or("");
    versionStep_ = texts.versionStep.value_or("");
    // The caption and version step are kept even when the rest of the patch is missing or
    // rejected.
    if (!texts.manifest || !texts.archives || !texts.time)
        return;
    std::vector<patch::ManifestRow> rows;
    std::vector<std::string> bases;
    std::string error;
    const auto patchTime = patch::ParsePatchTime(*texts.time);
    if (!patch::ParseArchiveList(*texts.archives, bases, error) ||
        !patch::ParseManifest(*texts.manifest, "manifest", rows, error) ||
        !patch::CheckRows(rows, bases, error) || !patchTime)
        return;

    // Rows hold only C strings, so each owned text is stored in texts_. Adding to a deque leaves
    // earlier elements in place, so pointers taken from them stay valid.
    const auto text = [this](std::string value) {
        return texts_.emplace_back(std::move(value)).c_str();
    };
    const char* payloadType = text(std::string(patch::kPayloadType));
    // Payload names are numbered from 1: row 0 gets PayloadName(1), row 1 gets PayloadName(2).
    for (std::size_t i = 0; i < rows.size(); ++i)
        manifest_.push_back({payloadType, text(patch::PayloadName(i + 1)),
                             ManifestRoot::TemporaryRoot,
                             text("extract\\" + rows[i].archive + "\\" + rows[i].innerPath)});
    manifest_.push_back({text(std::string(patch::kLibraryType)),
                         text(std::string(patch::kLibraryName)), ManifestRoot::SystemFolder,
                         "\\kvr_ex.dll"});
    archiveBases_ = std::move(bases);
    time_ = *patchTime;
}

const OwnPatch& ThisPatch() {
    static const OwnPatch patch(GetModuleHandleA(nullptr));
    return patch;
}

}  // namespace patcher
