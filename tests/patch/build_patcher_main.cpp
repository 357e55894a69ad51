// Usage: build_patcher MANIFEST FILES_DIR TEMPLATE.exe OUT.exe
// What `pbo patch build` does below its command line (patch/patch_build.h), as a
// program of its own for the end-to-end tests: the patcher built from a template
// and an author's files, or one line naming the file and the rule broken, exit 2.

#include <cstdio>
#include <filesystem>

#include "patch/patch_build.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: build_patcher MANIFEST FILES_DIR TEMPLATE.exe OUT.exe\n");
        return 2;
    }
    patch::PatchBuildRequest request;
    request.manifest = argv[1];
    request.filesDir = argv[2];
    request.templateProgram = argv[3];
    request.out = argv[4];
    request.manifestName = argv[1];
    request.filesDirName = argv[2];
    request.templateName = argv[3];
    request.outName = argv[4];
    patch::BuildRefusal refusal;
    const auto image = patch::BuildPatcherFromFiles(request, refusal);
    if (!image || !patch::WritePatcher(request, *image, refusal)) {
        std::fprintf(stderr, "build_patcher: %s%s%s\n", refusal.file.c_str(),
                     refusal.file.empty() ? "" : ": ", refusal.reason.c_str());
        return 2;
    }
    return 0;
}
