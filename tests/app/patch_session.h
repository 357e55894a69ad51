#pragma once

// One start of the patcher over a fresh add-on folder, and one patch run
// driven to its end: every open-file dialog answered as the scenario says,
// every message box recorded and closed, every status text recorded.

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "addon_fixture.h"
#include "checks.h"
#include "manifest_reader.h"
#include "owned_dialogs.h"
#include "patcher_payloads.h"
#include "patcher_process.h"
#include "status_recorder.h"

namespace e2e {

struct DriverSettings {
    std::string patcher;        // the patcher's .exe
    std::string manifest;       // resources/patch_manifest.txt
    std::string noCompressDll;  // kvr_ex.dll built without _CompressPbo
    std::string output;         // per-scenario folders go here
    std::size_t bytesPerArchive = 1 << 20;
    std::string addon;       // an existing add-on folder to patch instead of a new one
    std::string payloads;    // author_patch: the files of the manifest, <dir>\<BASE>\<path>
    DWORD limitMs = 300000;  // the whole scenario
    // Often enough to see the short statuses; each read costs the patcher a
    // message, which a timed run may not want to pay.
    DWORD statusPollMs = 2;
    HANDLE job = nullptr;  // every patcher started goes into it
};

// What the scenario wants done with the chooser of archive `index` (0..4).
struct ChooserAnswer {
    enum class Kind { Choose, Cancel } kind = Kind::Choose;
    std::string path;  // Choose: typed into the name field
};

// What each archive of the list comes to; the expected statuses and error
// boxes follow from it.
enum class Outcome { Patched, AlreadyPatched, Skipped, UnpackFails, PackFails, Refused };

struct SeenMessage {
    std::string caption;
    std::string text;
};

class PatchSession {
  public:
    PatchSession(const DriverSettings& settings, const std::string& scenario, Checks& checks);
    ~PatchSession();

    bool Ready() const { return main_ != nullptr; }
    const AddonFixture& Fixture() const { return *fixture_; }
    const std::vector<Payload>& Payloads() const { return payloads_; }
    // The archives the patcher asks for, in order (its own list), and the fixture's
    // archive that the chooser of `index` is for.
    const std::vector<std::string>& ArchiveBases() const { return archiveBases_; }
    const FixtureArchive& ListedArchive(int index) const;
    const std::string& OutputFolder() const { return folder_; }
    HWND MainWindow() const { return main_; }
    PatcherProcess& Process() { return *process_; }

    // Runs on the recorder's thread at every new status text.
    void OnStatus(std::function<void(const std::string&)> callback);

    // Presses "Apply patch" and drives the run until "Status: Done" shows with
    // no dialog open, or the patcher exits. `answer` is asked at each chooser
    // after the chooser's own checks. False when the limit passed first (by
    // default the scenario's own: a limit that only guards against a hang, since a
    // 32-bit run under emulation on a loaded machine takes minutes).
    bool Run(const std::function<ChooserAnswer(int index, const OwnedDialog&)>& answer,
             std::optional<DWORD> limitMs = std::nullopt);

    // Checks what the run showed against the archives' outcomes: statuses in
    // order, the status shown when each chooser opened, the choosers' filters,
    // the error boxes (`extraMessages` come first, for boxes of the library or
    // bridge), and that it ended with "Status: Done".
    void ExpectRun(const std::vector<Outcome>& outcomes, const std::vector<SeenMessage>& messages,
                   bool payloadsWritten = true);
    // The same for several runs of one session, in order, each with its outcomes.
    void ExpectRuns(const std::vector<std::vector<Outcome>>& runs,
                    const std::vector<SeenMessage>& messages, bool payloadsWritten = true);

    // No working folder is left, and nothing in the user's temporary folder.
    void ExpectTemporaryFoldersGone();
    // Closes the main window and expects the patcher to end with exit code 0.
    void Close();

    const std::vector<SeenMessage>& Messages() const { return messages_; }
    std::vector<std::string> Statuses() const {
        return recorder_ ? recorder_->Seen() : std::vector<std::string>{};
    }
    int ChooserCount() const { return static_cast<int>(chooserFilters_.size()); }

    static std::string UserTemporaryFolder();    // with its trailing backslash
    static std::string SystemTemporaryFolder();  // the Windows folder's Temp, likewise
    // The patcher's working folders there now (PboPatcher-*), each with its backslash.
    static std::vector<std::string> WorkingFolders();
    static std::string SystemLibraryPath();

  private:
    Checks& checks_;
    DWORD scenarioLimitMs_;
    std::string folder_;
    std::vector<demo::ManifestRow> rows_;
    std::vector<Payload> payloads_;
    std::vector<std::string> archiveBases_;
    std::unique_ptr<AddonFixture> fixture_;
    std::optional<PatcherProcess> process_;
    HWND main_ = nullptr;
    std::mutex onStatusMutex_;
    std::function<void(const std::string&)> onStatus_;
    std::unique_ptr<StatusRecorder> recorder_;
    std::vector<SeenMessage> messages_;
    std::vector<std::string> chooserFilters_;
    std::vector<std::string> statusAtChooser_;
};

std::string ErrorText(int code, const std::string& archiveName);

}  // namespace e2e
