#pragma once

// Where a patcher keeps its patch: the resources of the program that the patcher
// reads at start and that `pbo patch build` writes. Names as the system shows them
// (FindResourceA turns the names it is given into upper case, so they are stored so).

#include <cstddef>
#include <string>
#include <string_view>

namespace patch {

// The payloads: row n of the manifest is resource PATCHn of this type.
inline constexpr std::string_view kPayloadType = "RCDATA1";
inline std::string PayloadName(std::size_t row) {
    return "PATCH" + std::to_string(row);
}

// The codec library the patcher writes into the system folder.
inline constexpr std::string_view kLibraryType = "DLL";
inline constexpr std::string_view kLibraryName = "KVR_EX";

// The patch's description, texts of one resource type:
inline constexpr std::string_view kInfoType = "PATCHINFO";
// the manifest rows in row order, "<archive base name><TAB><inner path>" a line;
inline constexpr std::string_view kManifestName = "MANIFEST_ROWS";
// the archives the patcher asks for, by base name, one a line, in that order;
inline constexpr std::string_view kArchivesName = "ARCHIVES";
// the patch's own time, whole seconds since 1970 UTC in decimal, that every file
// the patcher writes gets;
inline constexpr std::string_view kTimeName = "TIME";
// the main window's caption and the version step its group box names.
inline constexpr std::string_view kCaptionName = "WINDOW_CAPTION";
inline constexpr std::string_view kVersionStepName = "VERSION_STEP";

// The archive file of a base name is the base name followed by this.
inline constexpr std::string_view kArchiveExtension = ".pbo";

}  // namespace patch
