/*
 * Turns the patch-build arguments into one request, has the patch library build a patcher image
 * and then write it, and reports the result. Each path is kept twice: converted to the system's
 * form for opening, and as typed for messages. Building and writing fill one refusal; it is
 * reported against its file when it names one, else as a note, and gives the failure exit code.
 */
#include <iostream>

#include "commands/commands.h"
#include "disk/native_names.h"
#include "disk/system_path.h"
#include "patch/patch_build.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

int BuildPatch(const std::string& manifest, const std::string& filesDir,
               const std::string& templateProgram, const std::string& out, const Options& options) {
    // The paths in the system's own form; messages name them as given.
    patch::PatchBuildRequest request;
    request.manifest = SystemPath(PathFromUtf8(manifest));
    request.filesDir = SystemPath(PathFromUtf8(filesDir));
    request.templateProgram = SystemPath(PathFromUtf8(templateProgram));
    request.out = SystemPath(PathFromUtf8(out));
    request.manifestName = manifest;
    request.filesDirName = filesDir;
    request.templateName = templateProgram;
    request.outName = out;
    request.archives = options.patchArchives;
    request.caption = options.patchCaption;
    request.versionStep = options.patchVersionStep;
    if (options.patchBanner) {
        request.banner = SystemPath(PathFromUtf8(*options.patchBanner));
        request.bannerName = *options.patchBanner;
    }
    if (options.patchCredits) {
        request.credits = SystemPath(PathFromUtf8(*options.patchCredits));
        request.creditsName = *options.patchCredits;
    }
    // The same inputs give the same patcher; a reproducible build names its time
    // (--mtime, else SOURCE_DATE_EPOCH, read with the command line).
    if (options.latestTime) {
        // The time goes into the request as decimal text.
        request.time = std::to_string(*options.latestTime);
        request.timeGiven = options.latestTimeGiven;
    }
    patch::BuildRefusal refusal;
    const auto image = patch::BuildPatcherFromFiles(request, refusal);
    // WritePatcher runs only when an image was built, so a build refusal is never overwritten by a
    // write.
    if (!image || !patch::WritePatcher(request, *image, refusal)) {
        if (refusal.file.empty())
            ReportNote(refusal.reason);
        else
            ReportError(PathFromUtf8(refusal.file), refusal.reason);
        return kExitFailure;
    }
    // Success prints OUT with the patcher's size, counted in bytes.
    std::cout << out << ": " << Counted(image->size(), "byte", "bytes") << '\n';
    return kExitOk;
}

}  // namespace pbo
