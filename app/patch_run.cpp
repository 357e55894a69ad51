#include "app/patch_run.h"

#include <string>
#include <string_view>

#include "app/chosen_file.h"
#include "app/codec_bridge.h"
#include "app/folders.h"
#include "app/own_patch.h"
#include "app/payload_match.h"
#include "app/payloads.h"
#include "app/shell_ops.h"
#include "kvr_ex.h"
#include "patch/patch_resources.h"
#include "resources/resource_ids.h"
#include "win32/dialog_items.h"
#include "win32/path_text.h"

namespace patcher {

namespace {

using win32::EnableControl;

constexpr const char* kErrorCaption = "Error";
// "occured" is the text the patcher has always shown; kept on purpose.
constexpr const char* kPatchError = "Error occured during patching. Errorcode=";

std::string PatchErrorText(int code, std::string_view archive = {}) {
    std::string text = kPatchError + std::to_string(code);
    if (!archive.empty())
        text += "\r\nFile not patched: " + std::string(archive);
    return text;
}

class PatchRun {
  public:
    explicit PatchRun(HWND window) : window_(window), status_(GetDlgItem(window, IDC_STATUS)) {}

    void run() {
        EnableControl(window_, IDC_STATUS, true);
        EnableControl(window_, IDC_PERCENT, true);
        showStatus("Status: Extracting resources");
        {
            // A working folder that cannot be made is a failure to write the payloads.
            const WorkingFolder working;
            temporaryRoot_ = TemporaryRoot();
            if (!working.made() || !ExtractPayloads()) {
                showError(PatchErrorText(1));
                // The folder is this run's alone and no later run uses it: what was
                // written goes, silently, before the folder itself is removed.
                if (working.made())
                    DeleteFolder(temporaryRoot_ + "extract");
            } else {
                for (const std::string& base : ThisPatch().archiveBases()) {
                    patchArchive(base);
                }
                showStatus("Status: Deleting temporary files");
                DeleteFolder(temporaryRoot_ + "extract");
                DeleteFolder(temporaryRoot_ + "unpack");
            }
        }
        showStatus("Status: Done");
        EnableControl(window_, IDC_STATUS, false);
        EnableControl(window_, IDC_PERCENT, false);
    }

  private:
    void patchArchive(std::string_view archiveBase) {
        const std::string base(archiveBase);
        const std::string name = base + std::string(patch::kArchiveExtension);
        const std::string filter = name + '\0' + name + '\0' + '\0';
        const std::string chosen = ChooseArchiveFile(window_, filter.c_str());
        if (chosen.empty() || !acceptChosenFile(chosen, name)) {
            return;
        }
        const std::string unpacked = temporaryRoot_ + "unpack\\" + base;

        showStatus("Status: Unpacking " + name);
        if (!UnpackWithLibrary(window_, chosen, temporaryRoot_ + "unpack")) {
            showError(PatchErrorText(2, name));
            return;
        }
        // A second run over patched archives would pack them again and so replace
        // each ".bak", the player's original, with the once-patched archive.
        if (PayloadsAlreadyInPlace(temporaryRoot_ + "extract\\" + base, unpacked)) {
            showStatus("Status: Already patched: " + name);
        } else {
            copyAndPack(name, base, chosen);
        }
        DeleteFolder(unpacked);
    }

    void copyAndPack(const std::string& name, const std::string& base, const std::string& chosen) {
        showStatus("Status: Copying files");
        if (!CopyFolder(temporaryRoot_ + "extract\\" + base, temporaryRoot_ + "unpack")) {
            showError(PatchErrorText(3, name));
            return;
        }
        showStatus("Status: Compressing " + name);
        const std::string unpacked = temporaryRoot_ + "unpack\\" + base;
        if (CompressWithLibrary(window_, unpacked, std::string(win32::FolderOf(chosen)))) {
            showStatus("Status: Successfully patched: " + name);
        } else {
            showError(PatchErrorText(4, name));
        }
    }

    // The library unpacks into a folder named after the chosen file and cannot hold a
    // longer path than kvr_ex::kMaxPathText; either mismatch would patch the wrong folder or a cut
    // path, so the archive is refused before anything is touched.
    bool acceptChosenFile(const std::string& chosen, const std::string& name) {
        if (!ChosenFileMatches(chosen, name)) {
            showError("The chosen file is not " + name + ":\r\n" + chosen +
                      "\r\nFile not patched: " + name);
            return false;
        }
        if (!ChosenPathFits(chosen)) {
            showError("The path of the chosen file is longer than " +
                      std::to_string(kvr_ex::kMaxPathText) + " characters:\r\n" + chosen +
                      "\r\nMove the add-on to a shorter path. File not patched: " + name);
            return false;
        }
        return true;
    }

    void showStatus(const std::string& text) { win32::SetControlText(status_, text.c_str()); }

    void showError(const std::string& text) {
        ShowMessageBox(window_, kErrorCaption, text.c_str(), IDI_ERROR_BOX);
    }

    HWND window_;
    HWND status_;
    // This run's working folder, with its trailing backslash; set once it is made.
    std::string temporaryRoot_;
};

}  // namespace

void RunPatch(HWND mainWindow) {
    PatchRun(mainWindow).run();
}

}  // namespace patcher
