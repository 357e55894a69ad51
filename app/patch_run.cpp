#include "patch_run.h"

#include <array>
#include <string>
#include <string_view>

#include "chosen_file.h"
#include "codec_bridge.h"
#include "folders.h"
#include "main_window.h"
#include "payload_match.h"
#include "payloads.h"
#include "resource_ids.h"
#include "shell_ops.h"

namespace {

constexpr std::array<std::string_view, 5> kArchives = {
    "WRMCONFIG.pbo", "WRMKORV1.pbo", "WRMKORV2.pbo", "WRMKORV3.pbo", "WRMKORV5.pbo",
};

constexpr const char* kErrorCaption = "Error";

std::string BaseNameOf(std::string_view archive) {
    return std::string(archive.substr(0, archive.find_last_of('.')));
}

// Texts handed to the codec library are read up to a double NUL.
std::string DoubleNul(std::string_view text) {
    return std::string(text) + '\0';
}

class PatchRun {
  public:
    explicit PatchRun(HWND window)
        : window_(window),
          status_(GetDlgItem(window, IDC_STATUS)),
          temporary_root_(TemporaryRoot()) {}

    void Run() {
        EnableControl(window_, IDC_STATUS, true);
        EnableControl(window_, IDC_PERCENT, true);
        Status("Status: Extracting resources");
        if (!ExtractPayloads()) {
            ShowError("Error occured during patching. Errorcode=1");
        } else {
            for (std::string_view archive : kArchives) {
                PatchArchive(archive);
            }
            Status("Status: Deleting temporary files");
            DeleteFolder(temporary_root_ + "extract");
            DeleteFolder(temporary_root_ + "unpack");
        }
        Status("Status: Done");
        EnableControl(window_, IDC_STATUS, false);
        EnableControl(window_, IDC_PERCENT, false);
    }

  private:
    void PatchArchive(std::string_view archive) {
        const std::string name(archive);
        const std::string filter = name + '\0' + name + '\0' + '\0';
        const std::string chosen = ChooseArchiveFile(window_, filter.c_str());
        if (chosen.empty() || !AcceptChosenFile(chosen, name)) {
            return;
        }
        const std::string base = BaseNameOf(archive);
        const std::string unpacked = temporary_root_ + "unpack\\" + base;

        Status("Status: Unpacking " + name);
        if (!UnpackArchive(window_, DoubleNul(chosen).c_str(),
                           DoubleNul(temporary_root_ + "unpack").c_str())) {
            ShowError("Error occured during patching. Errorcode=2\r\nFile not patched: " + name);
            return;
        }
        // A second run over patched archives would pack them again and so replace
        // each ".bak", the player's original, with the once-patched archive.
        if (PayloadsAlreadyInPlace(temporary_root_ + "extract\\" + base, unpacked)) {
            Status("Status: Already patched: " + name);
        } else {
            CopyAndPack(name, base, chosen);
        }
        DeleteFolder(unpacked);
    }

    void CopyAndPack(const std::string& name, const std::string& base, const std::string& chosen) {
        Status("Status: Copying files");
        if (!CopyFolder(temporary_root_ + "extract\\" + base, temporary_root_ + "unpack")) {
            ShowError("Error occured during patching. Errorcode=3\r\nFile not patched: " + name);
            return;
        }
        Status("Status: Compressing " + name);
        const std::string unpacked = temporary_root_ + "unpack\\" + base;
        if (PackFolder(window_, DoubleNul(unpacked).c_str(), DoubleNul(FolderOf(chosen)).c_str())) {
            Status("Status: Successfully patched: " + name);
        } else {
            ShowError("Error occured during patching. Errorcode=4\r\nFile not patched: " + name);
        }
    }

    // The library unpacks into a folder named after the chosen file and cannot hold a
    // path over 255 characters; either mismatch would patch the wrong folder or a cut
    // path, so the archive is refused before anything is touched.
    bool AcceptChosenFile(const std::string& chosen, const std::string& name) {
        if (!ChosenFileMatches(chosen, name)) {
            ShowError("The chosen file is not " + name + ":\r\n" + chosen +
                      "\r\nFile not patched: " + name);
            return false;
        }
        if (!ChosenPathFits(chosen)) {
            ShowError("The path of the chosen file is longer than 255 characters:\r\n" + chosen +
                      "\r\nMove the add-on to a shorter path. File not patched: " + name);
            return false;
        }
        return true;
    }

    void Status(const std::string& text) { SetControlText(status_, text.c_str()); }

    void ShowError(const std::string& text) {
        ShowMessageBox(window_, kErrorCaption, text.c_str(), IDI_ERROR_BOX);
    }

    HWND window_;
    HWND status_;
    const std::string temporary_root_;
};

}  // namespace

void RunPatch(HWND main_window) {
    PatchRun(main_window).Run();
}
