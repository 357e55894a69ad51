/*
 * Turns a build request into a new patcher image and writes it out. BuildPatcherFromFiles reads
 * the manifest and template, parses both, settles the archive list, reads one payload per row,
 * then checks the time, window texts, banner and credits before BuildPatcher assembles the image.
 * Each step stops at the first broken rule and fills the refusal through Read or Refuse, which
 * both return false. WritePatcher takes that image and replaces the output only by a rename once
 * the whole image is on disk.
 */
#include "patch/patch_build.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "patch/patcher_image.h"

namespace patch {
namespace {

namespace fs = std::filesystem;

bool ReadFileBytes(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    // Reads the whole file through stream iterators; bad() then catches a failure during the read,
    // which the open check cannot see.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        reason = "read error";
        return false;
    }
    return true;
}

bool Read(const fs::path& path, const std::string& name, const char* what,
          std::vector<std::uint8_t>& bytes, BuildRefusal& refusal) {
    std::string reason;
    if (ReadFileBytes(path, bytes, reason))
        return true;
    // The refusal names the file as the user gave it and says what it is, e.g. "cannot read the
    // manifest: " and the system's text.
    refusal = {name, std::string("cannot read the ") + what + ": " + reason};
    return false;
}

bool Refuse(BuildRefusal& refusal, std::string file, std::string reason) {
    // Returns false so callers can write return Refuse(...).
    refusal = {std::move(file), std::move(reason)};
    return false;
}

// The file of a row: FILES_DIR/<BASE>/<inner path>, the folders split at '\'.
fs::path RowFile(const fs::path& filesDir, const ManifestRow& row) {
    // Example: archive X and inner path a\b.txt give FILES_DIR/X/a/b.txt; an inner path without a
    // backslash is one part.
    fs::path path = filesDir / fs::u8path(row.archive);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = row.innerPath.find('\\', start);
        path /=
            fs::u8path(row.innerPath.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

// As the user would name it: their FILES_DIR, then the row's parts with the
// system's separator.
std::string RowFileName(const std::string& filesDir, const ManifestRow& row) {
    const char separator = static_cast<char>(fs::path::preferred_separator);
    std::string name = filesDir;
    // Adds a separator unless FILES_DIR already ends in '/' or the system's one; an empty
    // FILES_DIR gets none, giving X/a/b.txt.
    if (!name.empty() && name.back() != '/' && name.back() != separator)
        name += separator;
    name += row.archive + separator + row.innerPath;
    // Only the inner path's tail is rewritten, so backslashes in FILES_DIR or the archive name
    // stay as given.
    std::replace(name.end() - static_cast<std::ptrdiff_t>(row.innerPath.size()), name.end(), '\\',
                 separator);
    return name;
}

bool ChooseArchives(const PatchBuildRequest& request, const PatcherTemplate& from, NewPatch& patch,
                    BuildRefusal& refusal) {
    // True when any row belongs to the base; used both to pick the template's archives and to
    // refuse chosen ones that no row names.
    const auto named = [&](const std::string& base) {
        return std::any_of(patch.rows.begin(), patch.rows.end(),
                           [&](const ManifestRow& row) { return row.archive == base; });
    };
    std::string error;
    if (request.archives) {
        std::string lines = *request.archives;
        // Commas become newlines so ParseArchiveList sees one base a line.
        std::replace(lines.begin(), lines.end(), ',', '\n');
        if (!ParseArchiveList(lines, patch.archives, error))
            return Refuse(refusal, {}, "--archives: " + error);
    } else {
        // The template's archives that the rows name: the player is asked for no other.
        std::copy_if(from.archives.begin(), from.archives.end(), std::back_inserter(patch.archives),
                     named);
        if (patch.archives.empty())
            patch.archives = from.archives;  // so that the rule below names them
    }
    // Rows are checked against the chosen list before the reverse check below, and this refusal
    // names the manifest.
    if (!CheckRows(patch.rows, patch.archives, error))
        return Refuse(refusal, request.manifestName, error);
    // Every chosen archive needs at least one row; with --archives, a listed base that no row
    // names is refused here.
    for (const std::string& base : patch.archives)
        if (!named(base))
            return Refuse(refusal, {},
                          "--archives: archive '" + base + "' has no row in " +
                              request.manifestName + "; the player would be asked for it in vain");
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildPatcherFromFiles(const PatchBuildRequest& request,
                                                               BuildRefusal& refusal) {
    std::vector<std::uint8_t> manifest, templateImage;
    // The template is read only if the manifest was, and both are read before either is parsed.
    if (!Read(request.manifest, request.manifestName, "manifest", manifest, refusal) ||
        !Read(request.templateProgram, request.templateName, "template", templateImage, refusal))
        return std::nullopt;
    std::string error;
    const auto from = ReadPatcherTemplate(templateImage, request.templateName, error);
    if (!from) {
        Refuse(refusal, {}, error);
        return std::nullopt;
    }

    NewPatch patch;
    if (!ParseManifest(std::string(manifest.begin(), manifest.end()), request.manifestName,
                       patch.rows, error)) {
        Refuse(refusal, {}, error);
        return std::nullopt;
    }
    if (!ChooseArchives(request, *from, patch, refusal))
        return std::nullopt;
    // Payloads are pushed in row order, so payload i belongs to row i; the message counts rows
    // from 1.
    for (std::size_t i = 0; i < patch.rows.size(); ++i) {
        const fs::path file = RowFile(request.filesDir, patch.rows[i]);
        std::vector<std::uint8_t> bytes;
        std::string reason;
        std::error_code ignored;
        // The error_code form keeps a missing or inaccessible path from throwing; a folder or
        // other non-regular file is refused like a missing one.
        if (!fs::is_regular_file(file, ignored) || !ReadFileBytes(file, bytes, reason)) {
            Refuse(refusal, request.manifestName,
                   "row " + std::to_string(i + 1) + ": no file " +
                       RowFileName(request.filesDirName, patch.rows[i]) +
                       ": a patch of your own carries a file for every row (samples are made "
                       "for the shipped manifest only)");
            return std::nullopt;
        }
        patch.payloads.push_back(std::move(bytes));
    }

    // The template's time holds unless request.time is given, and then it must parse or the build
    // stops.
    patch.time = from->time;
    if (request.time) {
        const auto time = ParsePatchTime(*request.time);
        if (!time) {
            Refuse(refusal, {},
                   (request.timeGiven.empty() ? "SOURCE_DATE_EPOCH=" + *request.time
                                              : request.timeGiven) +
                       ": the patch's time is whole seconds since 1970 UTC, from 1980 "
                       "(315532800) to 2107 (its files pass through DOS time stamps)");
            return std::nullopt;
        }
        patch.time = *time;
    }
    if (request.caption && !CheckWindowText(*request.caption, "--caption", error)) {
        Refuse(refusal, {}, error);
        return std::nullopt;
    }
    if (request.versionStep && !CheckWindowText(*request.versionStep, "--version-step", error)) {
        Refuse(refusal, {}, error);
        return std::nullopt;
    }
    // Assigned only after both checks pass; an absent option stays absent in the patch.
    patch.caption = request.caption;
    patch.versionStep = request.versionStep;
    if (request.banner) {
        std::vector<std::uint8_t> bytes;
        if (!Read(*request.banner, request.bannerName, "banner", bytes, refusal))
            return std::nullopt;
        patch.banner = BannerFromBitmapFile(bytes, request.bannerName, error);
        if (!patch.banner) {
            Refuse(refusal, {}, error);
            return std::nullopt;
        }
    }
    if (request.credits) {
        std::vector<std::uint8_t> bytes;
        if (!Read(*request.credits, request.creditsName, "credits", bytes, refusal))
            return std::nullopt;
        // Credits go in as the file's raw bytes, unchecked here.
        patch.credits = std::move(bytes);
    }
    auto image = BuildPatcher(templateImage, *from, patch, error);
    if (!image)
        Refuse(refusal, request.templateName, error);
    return image;
}

bool WritePatcher(const PatchBuildRequest& request, const std::vector<std::uint8_t>& image,
                  BuildRefusal& refusal) {
    fs::path temporary = request.out;
    // The temporary sits in the same folder as out, so the rename stays within one directory.
    temporary += ".pbo-patch-build.tmp";
    bool written = false;
    std::string reason;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(image.data()),
                      static_cast<std::streamsize>(image.size()));
            // Closing before the fail check makes a failed flush of the last bytes count as a
            // failed write.
            out.close();
            written = !out.fail();
        }
        if (!written)
            reason = std::strerror(errno);
    }
    std::error_code renamed;
    if (written) {
        // Until this rename succeeds, out is left as it was.
        fs::rename(temporary, request.out, renamed);
        if (renamed) {
            written = false;
            reason = renamed.message();
        }
    }
    if (!written) {
        std::error_code ignored;
        // The temporary's removal ignores its own error, so the refusal carries the first reason.
        fs::remove(temporary, ignored);
        return Refuse(refusal, request.outName, "cannot write the patcher: " + reason);
    }
    return true;
}

}  // namespace patch
