/*
 * Reads a patcher program's resources to learn the patch it carries, and builds a new patcher by
 * swapping only the patch's resources in a copy of that list. It also converts or checks inputs a
 * new patch brings along: a .bmp banner and the window texts. ReadPatcherTemplate comes first; its
 * PatcherTemplate holds the parsed resource list that BuildPatcher edits and writes back over the
 * same template image through pe::WithResources. Resource types and names come partly from
 * patch_resources.h and partly from the ids fixed here.
 */
#include "patch/patcher_image.h"

#include <algorithm>

#include "patch/patch_resources.h"
#include "pe/pe_image.h"
#include "pe/resource_section.h"

namespace patch {
namespace {

using pe::Resource;
using pe::ResourceId;

constexpr std::uint32_t kDialogType = 5;  // RT_DIALOG
constexpr std::uint32_t kBitmapType = 2;  // RT_BITMAP
constexpr std::uint32_t kBannerId = 104;  // IDB_BANNER
constexpr std::uint32_t kCreditsId = 3;   // IDR_CREDITS
constexpr std::string_view kCreditsType = "BINRES";
constexpr std::uint32_t kEnglishUs = 0x409;

ResourceId Name(std::string_view text) {
    return ResourceId::Name(text);
}

// Linear search for the first resource matching type and name only. Returns nullptr when none
// matches; the pointer stays valid while the vector is unchanged.
const Resource* Find(const std::vector<Resource>& resources, const ResourceId& type,
                     const ResourceId& name) {
    const auto it = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
        return r.type == type && r.name == name;
    });
    return it == resources.end() ? nullptr : &*it;
}

// A missing resource reads as empty text, which the parsers then refuse.
std::string Text(const Resource* resource) {
    return resource ? std::string(resource->data.begin(), resource->data.end()) : std::string();
}

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Little-endian reads without bounds checks; callers first make sure at + 3 (or at + 1 for U16)
// lies inside bytes.
std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::optional<PatcherTemplate> ReadPatcherTemplate(std::span<const std::uint8_t> image,
                                                   std::string_view name, std::string& error) {
    const std::string file(name);
    // why is shared by both readers. A failed header read skips ReadResources, so the message then
    // comes from the header reader.
    std::string why;
    const auto headers = pe::ReadImageHeaders(image, why);
    std::optional<std::vector<Resource>> resources;
    if (headers)
        resources = pe::ReadResources(*headers, why);
    if (!resources) {
        error = file + ": not a patcher: " + why;
        return std::nullopt;
    }
    const ResourceId info = Name(kInfoType);
    const struct {
        ResourceId type, name;
        const char* what;
    } needed[] = {
        {info, Name(kManifestName), "its patch's rows"},
        {info, Name(kArchivesName), "its archive list"},
        {info, Name(kTimeName), "its patch's time"},
        {Name(kLibraryType), Name(kLibraryName), "the codec library"},
        {ResourceId::Number(kDialogType), Name("MAIN_WINDOW"), "the main window"},
    };
    // Presence only: the manifest is not parsed here, and the codec library and main window just
    // have to exist.
    for (const auto& n : needed) {
        if (!Find(*resources, n.type, n.name)) {
            error = file + ": not a patcher: it does not carry " + n.what +
                    "; a patch is built from a released PboPatcher.exe";
            return std::nullopt;
        }
    }
    PatcherTemplate from;
    std::string listError;
    // Both are parsed before the test, but the message favours the time. When both are damaged
    // only the time is named; listError is shown only when the time is good.
    const auto time = ParsePatchTime(Text(Find(*resources, info, Name(kTimeName))));
    if (!ParseArchiveList(Text(Find(*resources, info, Name(kArchivesName))), from.archives,
                          listError) ||
        !time) {
        error = file + ": not a patcher: its patch is damaged (" +
                (time ? listError : "its time is not one a patch has") + ")";
        return std::nullopt;
    }
    from.time = *time;
    // The patch's own resources are kept too, so BuildPatcher starts from the template's full set.
    from.resources = std::move(*resources);
    return from;
}

std::optional<Bytes> BuildPatcher(std::span<const std::uint8_t> templateImage,
                                  const PatcherTemplate& from, const NewPatch& patch,
                                  std::string& error) {
    // Works on a copy, so from stays usable for more builds.
    std::vector<Resource> resources = from.resources;
    const ResourceId info = Name(kInfoType);
    // Every payload of the template goes, whatever its number: the new rows are all.
    pe::RemoveResources(resources, Name(kPayloadType));
    // Payloads are named from 1 in row order. patch.payloads is indexed by row, so it must hold at
    // least one entry per row.
    for (std::size_t i = 0; i < patch.rows.size(); ++i)
        pe::SetResource(resources, Name(kPayloadType), Name(PayloadName(i + 1)), patch.payloads[i],
                        kEnglishUs);
    pe::SetResource(resources, info, Name(kManifestName), BytesOf(ManifestText(patch.rows)),
                    kEnglishUs);
    pe::SetResource(resources, info, Name(kArchivesName), BytesOf(ArchiveListText(patch.archives)),
                    kEnglishUs);
    // Written as decimal with a trailing "\n", the form ParsePatchTime reads back.
    pe::SetResource(resources, info, Name(kTimeName), BytesOf(std::to_string(patch.time) + "\n"),
                    kEnglishUs);
    // An unset optional part keeps the template's resource, since only the payloads were removed.
    if (patch.caption)
        pe::SetResource(resources, info, Name(kCaptionName), BytesOf(*patch.caption), kEnglishUs);
    if (patch.versionStep)
        pe::SetResource(resources, info, Name(kVersionStepName), BytesOf(*patch.versionStep),
                        kEnglishUs);
    if (patch.banner)
        pe::SetResource(resources, ResourceId::Number(kBitmapType), ResourceId::Number(kBannerId),
                        *patch.banner, kEnglishUs);
    if (patch.credits)
        pe::SetResource(resources, Name(kCreditsType), ResourceId::Number(kCreditsId),
                        *patch.credits, kEnglishUs);
    // The image is rebuilt from the template's bytes with the edited list; this call is the only
    // one here that can fail.
    return pe::WithResources(templateImage, resources, error);
}

std::optional<Bytes> BannerFromBitmapFile(std::span<const std::uint8_t> file, std::string_view name,
                                          std::string& error) {
    // Sizes of the bitmap file header and of the smallest info header accepted. The info header's
    // own size field sits right after the file header.
    constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
    const std::string rule = std::string(name) + ": the banner is a " +
                             std::to_string(kBannerWidth) + " x " + std::to_string(kBannerHeight) +
                             " bitmap of " + std::to_string(kBannerBitsPerPixel) +
                             " bits per pixel, uncompressed (.bmp); this ";
    // The size test covers every fixed offset read below, the furthest being the compression field
    // at bytes 30 to 33.
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M' ||
        U32(file, kFileHeader) < kInfoHeader) {
        error = rule + "is not a bitmap file";
        return std::nullopt;
    }
    const auto width = static_cast<std::int32_t>(U32(file, kFileHeader + 4));
    const auto height = static_cast<std::int32_t>(U32(file, kFileHeader + 8));
    const std::uint16_t bits = U16(file, kFileHeader + 14);
    const std::uint32_t compression = U32(file, kFileHeader + 16);
    // A negative height marks a bitmap stored top-down, so either sign of kBannerHeight is
    // accepted.
    if (width != kBannerWidth || (height != kBannerHeight && height != -kBannerHeight) ||
        bits != kBannerBitsPerPixel || compression != 0) {
        error = rule + "one is " + std::to_string(width) + " x " +
                std::to_string(height < 0 ? -static_cast<std::int64_t>(height) : height) + " at " +
                std::to_string(bits) + " bits" + (compression != 0 ? ", compressed" : "");
        return std::nullopt;
    }
    const std::size_t infoSize = U32(file, kFileHeader);
    const std::size_t pixelsAt = U32(file, 10);
    // Each pixel row is padded to a multiple of 4 bytes. 353 pixels times 3 bytes is 1059, rounded
    // up to 1060, so the pixels take 1060 x 129 = 136740 bytes.
    const std::size_t stride = (kBannerWidth * 3 + 3) / 4 * 4;
    const std::size_t pixels = stride * kBannerHeight;
    // The tests are ordered so no unsigned subtraction wraps: pixelsAt is compared with
    // file.size() before file.size() - pixelsAt is taken.
    if (kFileHeader + infoSize > file.size() || pixelsAt < kFileHeader + infoSize ||
        pixelsAt > file.size() || file.size() - pixelsAt < pixels) {
        error = rule + "one ends before its pixels do";
        return std::nullopt;
    }
    // The resource is the bitmap's header followed right away by its pixels.
    Bytes banner(file.begin() + kFileHeader,
                 file.begin() + static_cast<std::ptrdiff_t>(kFileHeader + infoSize));
    // Bytes between the info header and the pixel offset, and any after the pixels, are left out.
    banner.insert(banner.end(), file.begin() + static_cast<std::ptrdiff_t>(pixelsAt),
                  file.begin() + static_cast<std::ptrdiff_t>(pixelsAt + pixels));
    return banner;
}

bool CheckWindowText(std::string_view text, std::string_view option, std::string& error) {
    // Accepts only bytes 32 to 126, so tabs, newlines, DEL and every byte above 0x7F fail.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 32 && u < 127;
    });
    // The length counts bytes, and an empty text fails too.
    if (text.empty() || text.size() > 255 || !plain) {
        error = std::string(option) +
                ": the text is 1 to 255 characters of plain ASCII without control characters "
                "(the patcher shows it in the system's ANSI code page)";
        return false;
    }
    return true;
}

}  // namespace patch
