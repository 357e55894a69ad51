/*
 * Builds a patcher program from a template patcher and an author's patch, then writes it to OUT.
 * BuildImage reads the manifest and template, parses the template, the manifest rows and an
 * optional archive list, checks the rows against the archives and loads one payload per row from
 * FILES_DIR. It then applies the time, the window texts, the banner and the credits before
 * BuildPatcher makes the image. Every failure fills the shared Refusal and returns nullopt, so
 * BuildPatch reports it once, and OUT is written only once a whole image exists, through a
 * temporary file that is renamed into place.
 */
#include <cstdlib>
#include <iostream>

#include "exit_code.h"
#include "file_io.h"
#include "native_names.h"
#include "patch_commands.h"
#include "patcher_image.h"
#include "report.h"

namespace pbo {
namespace {

namespace fs = std::filesystem;

// Every failure of a build: the message, and nothing written.
struct Refusal {
    // Left empty when no single file is at fault; BuildPatch then reports the reason as a note
    // rather than an error naming a file.
    fs::path file;
    std::string reason;
};

// On failure the refusal names the file, and `what` words the reason, for example "cannot read the
// manifest: " followed by the read's reason.
bool Read(const std::string& name, std::vector<std::uint8_t>& bytes, const char* what,
          std::optional<Refusal>& refusal) {
    std::string reason;
    if (ReadWholeFile(PathFromUtf8(name), bytes, reason))
        return true;
    refusal = Refusal{PathFromUtf8(name), std::string("cannot read the ") + what + ": " + reason};
    return false;
}

// The archive list of --archives: names separated by commas.
std::string ArchiveLines(const std::string& option) {
    // Each comma becomes a line break, so "A,B" reaches ParseArchiveList as "A\nB", one name a
    // line; an empty name between two commas stays as an empty line.
    std::string lines = option;
    for (char& c : lines)
        if (c == ',')
            c = '\n';
    return lines;
}

// The file of a manifest row: FILES_DIR/<BASE>/<inner path>, folders split at '\'.
fs::path PayloadPath(const std::string& filesDir, const patch::ManifestRow& row) {
    // The inner path is split at each backslash into path pieces, so archive "addon" with inner
    // path "data\a.paa" gives FILES_DIR/addon/data/a.paa.
    fs::path path = PathFromUtf8(filesDir) / PathFromUtf8(row.archive);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = row.innerPath.find('\\', start);
        // On the last piece `end` is npos, and a substr length of npos takes the rest of the
        // string; an inner path without a backslash is appended whole.
        path /=
            PathFromUtf8(row.innerPath.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

std::optional<std::vector<std::uint8_t>> BuildImage(const std::string& manifest,
                                                    const std::string& filesDir,
                                                    const std::string& templatePath,
                                                    const PatchBuildOptions& options,
                                                    std::optional<Refusal>& refusal) {
    std::vector<std::uint8_t> manifestBytes, templateImage;
    if (!Read(manifest, manifestBytes, "manifest", refusal) ||
        !Read(templatePath, templateImage, "template", refusal))
        return std::nullopt;
    std::string error;
    // The parsed template supplies the defaults the patch starts from: its archive list and its
    // time.
    const auto from = patch::ReadPatcherTemplate(templateImage, templatePath, error);
    if (!from) {
        refusal = Refusal{{}, error};
        return std::nullopt;
    }

    patch::NewPatch patch;
    const std::string manifestText(manifestBytes.begin(), manifestBytes.end());
    if (!patch::ParseManifest(manifestText, manifest, patch.rows, error)) {
        refusal = Refusal{{}, error};
        return std::nullopt;
    }
    // The template's archive list stands unless --archives is given, in which case
    // ParseArchiveList works on patch.archives and its error is prefixed with the option's name.
    patch.archives = from->archives;
    if (options.archives &&
        !patch::ParseArchiveList(ArchiveLines(*options.archives), patch.archives, error)) {
        refusal = Refusal{{}, "--archives: " + error};
        return std::nullopt;
    }
    // The rows are checked against the final archive list before any payload is read, so a bad
    // manifest is refused without touching FILES_DIR.
    if (!patch::CheckRows(patch.rows, patch.archives, error)) {
        refusal = Refusal{PathFromUtf8(manifest), error};
        return std::nullopt;
    }
    // Payloads are pushed in row order, so payloads[i] belongs to rows[i]; a single missing
    // payload refuses the whole build, and rows are numbered from 1 in the message.
    for (std::size_t i = 0; i < patch.rows.size(); ++i) {
        const fs::path file = PayloadPath(filesDir, patch.rows[i]);
        std::vector<std::uint8_t> bytes;
        std::string ignoredReason;
        std::error_code ignored;
        // is_regular_file turns away folders and missing paths alike; the read's own reason is
        // dropped because the message already says the file is absent.
        if (!fs::is_regular_file(file, ignored) || !ReadWholeFile(file, bytes, ignoredReason)) {
            refusal = Refusal{PathFromUtf8(manifest),
                              "row " + std::to_string(i + 1) + ": no file " + Utf8FromPath(file) +
                                  ": a patch of your own carries a file for every row "
                                  "(samples are made for the shipped manifest only)"};
            return std::nullopt;
        }
        patch.payloads.push_back(std::move(bytes));
    }

    patch.time = from->time;
    // An unset or empty SOURCE_DATE_EPOCH keeps the template's time, which keeps the output the
    // same for the same inputs.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
        const auto time = patch::ParsePatchTime(epoch);
        if (!time) {
            refusal = Refusal{{},
                              std::string("SOURCE_DATE_EPOCH=") + epoch +
                                  ": the patch's time is whole seconds since 1970 UTC, from "
                                  "1980 (315532800) to 2107 (its files pass through DOS time "
                                  "stamps)"};
            return std::nullopt;
        }
        patch.time = *time;
    }
    // Both window texts go through one loop; each tuple holds the option's value, its name for the
    // error, and the patch field that receives it.
    for (const auto& [text, option, field] :
         {std::tuple{&options.caption, "--caption", &patch.caption},
          std::tuple{&options.versionStep, "--version-step", &patch.versionStep}}) {
        // An option that was not given leaves its patch field as it was.
        if (!*text)
            continue;
        // The field is written only after the check passes, so a refused text never reaches the
        // patch.
        if (!patch::CheckWindowText(**text, option, error)) {
            refusal = Refusal{{}, error};
            return std::nullopt;
        }
        *field = **text;
    }
    if (options.banner) {
        std::vector<std::uint8_t> bytes;
        if (!Read(*options.banner, bytes, "banner", refusal))
            return std::nullopt;
        // The banner file is read whole, then converted; a conversion failure is reported as a
        // note, while a read failure names the banner file.
        patch.banner = patch::BannerFromBitmapFile(bytes, *options.banner, error);
        if (!patch.banner) {
            refusal = Refusal{{}, error};
            return std::nullopt;
        }
    }
    if (options.credits) {
        std::vector<std::uint8_t> bytes;
        if (!Read(*options.credits, bytes, "credits", refusal))
            return std::nullopt;
        // The credits are stored byte for byte, with no conversion or check here.
        patch.credits = std::move(bytes);
    }
    auto image = patch::BuildPatcher(templateImage, *from, patch, error);
    if (!image)
        refusal = Refusal{PathFromUtf8(templatePath), error};
    return image;
}

}  // namespace

int BuildPatch(const std::string& manifest, const std::string& filesDir,
               const std::string& templatePath, const std::string& out,
               const PatchBuildOptions& options) {
    // Every nullopt path of BuildImage fills `refusal`, so dereferencing it below always finds a
    // value.
    std::optional<Refusal> refusal;
    const auto image = BuildImage(manifest, filesDir, templatePath, options, refusal);
    if (!image) {
        if (refusal->file.empty())
            ReportNote(refusal->reason);
        else
            ReportError(refusal->file, refusal->reason);
        return kExitFailure;
    }
    // Written under a temporary name beside OUT and renamed: an interrupted or failed
    // write leaves no OUT that looks whole.
    const fs::path target = PathFromUtf8(out);
    fs::path temporary = target;
    // The temporary name is OUT plus ".tmp", a fixed name, so a second build into the same OUT
    // reuses it.
    temporary += ".tmp";
    std::string reason;
    OutputFile file;
    bool written =
        file.create(temporary, reason) && file.write(*image, reason) && file.close(reason);
    std::error_code renameError;
    if (written) {
        // The rename runs only after create, write and close have all succeeded; a failed rename
        // is treated like a failed write.
        fs::rename(temporary, target, renameError);
        if (renameError) {
            written = false;
            reason = renameError.message();
        }
    }
    if (!written) {
        std::error_code ignored;
        // The temporary file is removed on every failure, even when create failed and nothing
        // exists; the removal's own error is ignored.
        fs::remove(temporary, ignored);
        ReportError(target, "cannot write the patcher: " + reason);
        return kExitFailure;
    }
    // Success prints the patcher's size, for example "out.exe: a patcher of 1 byte".
    std::cout << out << ": a patcher of " << Counted(image->size(), "byte", "bytes") << "\n";
    return kExitOk;
}

}  // namespace pbo
