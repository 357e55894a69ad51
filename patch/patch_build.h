#pragma once

// `pbo patch build` over files: a template patcher, the author's manifest and the
// files it names, and the texts, banner and credits the options give, read and
// checked by every rule of a patch before anything is written; then the new patcher
// written under a temporary name beside its place and renamed, so that a failed
// build leaves no file that looks whole. The tool's command line names the files;
// everything else is here, the same on every system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace patch {

struct PatchBuildRequest {
    std::filesystem::path manifest, filesDir, templateProgram, out;
    // Each path as the user gave it, for the messages (UTF-8).
    std::string manifestName, filesDirName, templateName, outName;
    std::optional<std::string> archives;  // "A,B,...": the archives asked for, in order
    std::optional<std::string> caption, versionStep;
    std::optional<std::filesystem::path> banner, credits;
    std::string bannerName, creditsName;
    // The patch's time (SOURCE_DATE_EPOCH as the caller read it); nothing: the
    // template's. `timeGiven`: how the user gave it, for the message that refuses
    // it (empty: "SOURCE_DATE_EPOCH=" and the time).
    std::optional<std::string> time;
    std::string timeGiven;
};

// Why a build was refused: the file it is about (empty when it names none) and the
// rule, as one line "FILE: RULE" or "RULE" after the tool's name.
struct BuildRefusal {
    std::string file;
    std::string reason;
};

// The new patcher's bytes, or the first broken rule. The archives asked for are
// --archives, else those of the template's list that the rows name; every one of
// them has a row, and every row's archive is one of them.
std::optional<std::vector<std::uint8_t>> BuildPatcherFromFiles(const PatchBuildRequest& request,
                                                               BuildRefusal& refusal);

// Writes `image` at request.out through a temporary file beside it; false (with the
// reason) when it cannot, and then neither file is left.
bool WritePatcher(const PatchBuildRequest& request, const std::vector<std::uint8_t>& image,
                  BuildRefusal& refusal);

}  // namespace patch
