#pragma once

// A patcher program as the template of another: what patch it carries, and the same
// program carrying another patch. Only the patch's resources change (the payloads,
// the rows, the archive list, the time, the window's texts, the banner, the credits);
// the codec library, the icons, the dialog templates, the program's manifest and all
// else stay as the template has them. Portable code over bytes (pe/), so every system
// builds the same program from the same input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_text.h"
#include "pe/resource_tree.h"

namespace patch {

using Bytes = std::vector<std::uint8_t>;

// The banner the main window shows: a bitmap of this size and depth.
inline constexpr int kBannerWidth = 353;
inline constexpr int kBannerHeight = 129;
inline constexpr int kBannerBitsPerPixel = 24;

struct PatcherTemplate {
    std::vector<pe::Resource> resources;
    std::vector<std::string> archives;  // the template's own archive list
    std::int64_t time = 0;              // the template's patch time
};

// Reads `image` as a patcher: a Windows program whose resources hold a patch (rows,
// archive list and time of type PATCHINFO), the codec library and the main window.
// `name` is named in the message when it is not one.
std::optional<PatcherTemplate> ReadPatcherTemplate(std::span<const std::uint8_t> image,
                                                   std::string_view name, std::string& error);

struct NewPatch {
    std::vector<ManifestRow> rows;
    std::vector<Bytes> payloads;  // one per row, in row order
    std::vector<std::string> archives;
    std::int64_t time = 0;
    std::optional<std::string> caption, versionStep;  // nullopt: the template's
    std::optional<Bytes> banner;                      // a DIB (BannerFromBitmapFile)
    std::optional<Bytes> credits;
};

// The template's program carrying `patch`. The caller has checked the rows against
// the archives (CheckRows). Fails only when the image cannot hold the new resources.
std::optional<Bytes> BuildPatcher(std::span<const std::uint8_t> templateImage,
                                  const PatcherTemplate& from, const NewPatch& patch,
                                  std::string& error);

// The resource form of a banner given as a .bmp file: the bitmap without its file
// header. Refuses a file that is not an uncompressed bitmap of kBannerWidth x
// kBannerHeight at kBannerBitsPerPixel, naming `name`, the rule and what it is.
std::optional<Bytes> BannerFromBitmapFile(std::span<const std::uint8_t> file, std::string_view name,
                                          std::string& error);

// A caption or version step the main window can show: plain ASCII (the patcher shows
// it in the ANSI code page), no control characters, 1 to 255 characters. `option`
// names it in the message.
bool CheckWindowText(std::string_view text, std::string_view option, std::string& error);

}  // namespace patch
