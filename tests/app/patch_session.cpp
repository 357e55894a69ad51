/*
 * Runs one scenario against the real patcher and checks what it showed. The constructor reads the
 * manifest, payloads and archive list, builds the add-on fixture, removes earlier working folders,
 * starts the patcher and attaches a StatusRecorder to its status control. Run clicks "Apply patch"
 * and polls for owned dialogs: it records and closes message boxes, and it records and answers
 * each chooser. It stops when a fresh "Status: Done" shows with no dialog open. ExpectRuns then
 * rebuilds the expected status sequence from the outcomes and compares it with what was recorded.
 * Run, ExpectRuns and Close dereference the recorder and process, so they need Ready() to be true
 * first.
 */
#include "patch_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "deadline.h"
#include "resources/resource_ids.h"
#include "window_text.h"

namespace e2e {

namespace {

// How long the constructor waits for the patcher's main window to show.
constexpr DWORD kStartLimitMs = 30000;
constexpr DWORD kExitLimitMs = 15000;
// The last status of every run: Run treats a new one as the run's end, and ExpectRuns requires it
// to be the last text seen.
const std::string kDone = "Status: Done";

// The error_code overload reports failure instead of throwing, and a folder that is not there
// simply removes nothing.
void RemoveFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// False both when nothing is at the path and when a file rather than a folder is there.
bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The status texts one run shows, in order, for the given outcomes of the archives
// named by `bases`.
void AppendRunStatuses(const std::vector<std::string>& bases, const std::vector<Outcome>& outcomes,
                       bool payloadsWritten, std::vector<std::string>& statuses,
                       std::vector<std::string>& atChooser) {
    statuses.push_back("Status: Extracting resources");
    // Without payloads the run goes straight to Done and opens no chooser, so atChooser gains
    // nothing.
    if (!payloadsWritten) {
        statuses.push_back(kDone);
        return;
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // The status a chooser should show is the last one pushed before its archive's own
        // statuses. For the first archive that is "Status: Extracting resources"; after a Patched
        // archive "A" it is "Status: Successfully patched: A.pbo".
        atChooser.push_back(statuses.back());
        // Outcomes may outnumber the bases and then wrap around: with five bases, outcome 5 names
        // bases[0] again.
        const std::string name = bases[i % bases.size()] + ".pbo";
        switch (outcomes[i]) {
            case Outcome::Patched:
                statuses.insert(
                    statuses.end(),
                    {"Status: Unpacking " + name, "Status: Copying files",
                     "Status: Compressing " + name, "Status: Successfully patched: " + name});
                break;
            case Outcome::AlreadyPatched:
                statuses.insert(statuses.end(),
                                {"Status: Unpacking " + name, "Status: Already patched: " + name});
                break;
            // A failing unpack stops after its "Unpacking" status, and a failing pack stops after
            // "Compressing"; the error box that follows adds no status.
            case Outcome::UnpackFails:
                statuses.push_back("Status: Unpacking " + name);
                break;
            case Outcome::PackFails:
                statuses.insert(statuses.end(),
                                {"Status: Unpacking " + name, "Status: Copying files",
                                 "Status: Compressing " + name});
                break;
            // These add no status of their own, but the entry pushed to atChooser above still
            // expects a chooser for the archive.
            case Outcome::Skipped:
            case Outcome::Refused:
                break;
        }
    }
    statuses.insert(statuses.end(), {"Status: Deleting temporary files", kDone});
}

// Each seen text must appear in `all` after the previous match. Gaps are allowed, because a short
// status may show between two polls. Each match uses up one entry, so a text seen twice must be
// expected twice. For example, {Idle, Done} against {Idle, Extracting, Done} is true, and {Done,
// Idle} is false.
bool IsSubsequence(const std::vector<std::string>& seen, const std::vector<std::string>& all) {
    auto next = all.begin();
    for (const std::string& text : seen) {
        next = std::find(next, all.end(), text);
        if (next == all.end())
            return false;
        ++next;
    }
    return true;
}

// Each text starts a new line indented by four spaces, so the result is appended directly after a
// label.
std::string Join(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts)
        joined += "\n    " + Printable(text);
    return joined;
}

}  // namespace

// Code 1 gives only the first line. Any other code adds a CRLF and the archive name: (2, "a.pbo")
// gives "...Errorcode=2\r\nFile not patched: a.pbo".
std::string ErrorText(int code, const std::string& archiveName) {
    std::string text = "Error occured during patching. Errorcode=" + std::to_string(code);
    if (code != 1)
        text += "\r\nFile not patched: " + archiveName;
    return text;
}

// The listed base is matched by name against the fixture's archives, with the index wrapping over
// the list. If no name matches, the fixture archive at that position is taken, and at() throws for
// an index past its end.
const FixtureArchive& PatchSession::ListedArchive(int index) const {
    const std::string& base = archiveBases_[static_cast<std::size_t>(index) % archiveBases_.size()];
    for (const FixtureArchive& archive : fixture_->Archives())
        if (archive.base == base)
            return archive;
    return fixture_->Archives().at(static_cast<std::size_t>(index));
}

// GetTempPathA ends the path with a backslash. The buffer starts zeroed, so a failed call yields
// an empty string.
std::string PatchSession::UserTemporaryFolder() {
    char buffer[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

std::string PatchSession::SystemTemporaryFolder() {
    char buffer[MAX_PATH + 1] = {};
    GetSystemWindowsDirectoryA(buffer, MAX_PATH + 1);
    std::string folder = buffer;
    // The backslash is added only when missing: "C:\Windows" becomes "C:\Windows\Temp\".
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + "Temp\\";
}

std::vector<std::string> PatchSession::WorkingFolders() {
    std::vector<std::string> folders;
    const std::string parent = SystemTemporaryFolder();
    WIN32_FIND_DATAA found;
    // Matches files as well as folders; only the folders are kept, and an empty list comes back
    // when nothing matches.
    const HANDLE listing = FindFirstFileA((parent + "PboPatcher-*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return folders;
    do
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(parent + found.cFileName + "\\");
    while (FindNextFileA(listing, &found));
    FindClose(listing);
    return folders;
}

std::string PatchSession::SystemLibraryPath() {
    char buffer[MAX_PATH + 1] = {};
    GetSystemDirectoryA(buffer, MAX_PATH + 1);
    return std::string(buffer) + "\\kvr_ex.dll";
}

// Each failed step records a check and returns early. main_ then stays null, which is how Ready()
// reports the failure.
PatchSession::PatchSession(const DriverSettings& settings, const std::string& scenario,
                           Checks& checks)
    : checks_(checks),
      scenarioLimitMs_(settings.limitMs),
      folder_(settings.output + "\\" + scenario) {
    std::string error;
    if (!checks_.Expect(demo::ReadManifest(settings.manifest, rows_),
                        "read the patch manifest " + settings.manifest) ||
        !checks_.Expect(LoadPayloads(settings.patcher, rows_, payloads_, error), error) ||
        !checks_.Expect(LoadArchiveList(settings.patcher, archiveBases_, error), error))
        return;
    std::error_code folderError;
    std::filesystem::create_directories(folder_, folderError);
    // With no add-on folder given, a new fixture is built in the scenario folder; otherwise the
    // given folder is used as it is.
    fixture_ = settings.addon.empty() ? std::make_unique<AddonFixture>(folder_ + "\\AddOn", rows_,
                                                                       settings.bytesPerArchive)
                                      : std::make_unique<AddonFixture>(settings.addon);
    if (!checks_.Expect(fixture_->Ok(), "the five archives in " + fixture_->Folder()))
        return;

    // Leftovers of an earlier run would hide whether this one cleans up: working
    // folders, and the folders patchers once kept in the user's temporary folder.
    for (const std::string& folder : WorkingFolders())
        RemoveFolder(folder);
    RemoveFolder(UserTemporaryFolder() + "extract");
    RemoveFolder(UserTemporaryFolder() + "unpack");

    process_ = PatcherProcess::Start(settings.patcher, folder_, settings.job);
    if (!checks_.Expect(process_.has_value(), "start " + settings.patcher))
        return;
    main_ = process_->WaitForMainWindow(kStartLimitMs);
    if (!checks_.Expect(main_ != nullptr, "the patcher's main window shows"))
        return;
    // The callback runs on the recorder's thread and takes the same mutex as OnStatus, so a
    // callback can be swapped during a run.
    recorder_ = std::make_unique<StatusRecorder>(
        GetDlgItem(main_, IDC_STATUS), settings.statusPollMs, [this](const std::string& text) {
            std::lock_guard lock(onStatusMutex_);
            if (onStatus_)
                onStatus_(text);
        });
    // Waits up to 5 s for the first status, so that Seen() starts with the initial text that
    // ExpectRuns expects first ("Status: Idle").
    const Deadline deadline(5000);
    while (recorder_->Current().empty() && !deadline.passed())
        Sleep(10);
}

PatchSession::~PatchSession() {
    // The recorder is released before the patcher is killed.
    recorder_.reset();
    if (process_ && !process_->HasExited())
        process_->Kill();
}

void PatchSession::OnStatus(std::function<void(const std::string&)> callback) {
    std::lock_guard lock(onStatusMutex_);
    onStatus_ = std::move(callback);
}

bool PatchSession::Run(const std::function<ChooserAnswer(int, const OwnedDialog&)>& answer,
                       std::optional<DWORD> limit) {
    const DWORD limitMs = limit.value_or(scenarioLimitMs_);
    // A later run of the session starts with the last one's "Status: Done" showing.
    const std::size_t seenBefore = recorder_->Seen().size();
    // Posted, not sent: the patcher's click handler returns only after the whole run, dialogs
    // included, and a sent click would block this loop until then.
    PostMessageA(GetDlgItem(main_, IDC_APPLY_PATCH), BM_CLICK, 0, 0);
    const Deadline deadline(limitMs);
    while (!deadline.passed()) {
        // An exit counts as the end of the run; the checks that follow judge whether it was
        // expected.
        if (process_->HasExited())
            return true;
        if (const auto dialog = FindOwnedDialog(main_)) {
            if (dialog->kind == OwnedDialog::Kind::MessageBox) {
                std::printf("message box \"%s\": %s\n", dialog->caption.c_str(),
                            Printable(dialog->text).c_str());
                messages_.push_back({dialog->caption, dialog->text});
                if (!checks_.Expect(PressOk(*dialog), "the message box closes on OK"))
                    return false;
                // The loop looks again at once, because another box may already be showing.
                continue;
            }
            OwnedDialog chooser = *dialog;
            if (!checks_.Expect(WaitUntilChooserReady(chooser),
                                "the open-file dialog sets up its name field and filter"))
                return false;
            // The count before this chooser is added, wrapped over the list: with five bases, the
            // seventh chooser (count 6) gets index 1.
            const int index = ChooserCount() % static_cast<int>(archiveBases_.size());
            chooserFilters_.push_back(chooser.filter);
            // Read afresh: the recorder may not have polled since the last change. The
            // status line is never empty during a run, so an empty read is a read that
            // timed out under load: it is read again.
            std::string status;
            // Sleeps 100 ms only between empty reads, and gives up after 15 s with whatever was
            // read.
            for (const Deadline statusRead(15000); status.empty() && !statusRead.passed();
                 Sleep(status.empty() ? 100 : 0))
                status = ReadWindowText(GetDlgItem(main_, IDC_STATUS));
            statusAtChooser_.push_back(status);
            const ChooserAnswer reply = answer(index, chooser);
            std::printf("chooser %d (%s): %s\n", index + 1, chooser.filter.c_str(),
                        reply.kind == ChooserAnswer::Kind::Cancel ? "cancel" : reply.path.c_str());
            const bool closed = reply.kind == ChooserAnswer::Kind::Cancel
                                    ? CancelChooser(chooser)
                                    : ChooseFile(chooser, reply.path);
            if (!checks_.Expect(closed, "the open-file dialog accepts the answer and closes"))
                return false;
            continue;
        }
        // Checking the count keeps the previous run's "Done" from ending this run before anything
        // new has shown.
        if (recorder_->Current() == kDone && recorder_->Seen().size() > seenBefore) {
            // A box could still be on its way; the run has ended only when none comes.
            Sleep(300);
            if (!FindOwnedDialog(main_) && recorder_->Current() == kDone)
                return true;
        }
        Sleep(20);
    }
    // Whole seconds by integer division: 300000 ms reads "300 s".
    checks_.Expect(false, "the run ends within " + std::to_string(limitMs / 1000) + " s");
    return false;
}

void PatchSession::ExpectRun(const std::vector<Outcome>& outcomes,
                             const std::vector<SeenMessage>& messages, bool payloadsWritten) {
    ExpectRuns({outcomes}, messages, payloadsWritten);
}

void PatchSession::ExpectRuns(const std::vector<std::vector<Outcome>>& runs,
                              const std::vector<SeenMessage>& messages, bool payloadsWritten) {
    // Statuses of all runs go into one expected list, because the recorder's Seen() spans the
    // whole session.
    std::vector<std::string> expected = {"Status: Idle"};
    std::vector<std::string> atChooser;
    for (const auto& outcomes : runs)
        AppendRunStatuses(archiveBases_, outcomes, payloadsWritten, expected, atChooser);
    const auto seen = recorder_->Seen();
    std::printf("statuses seen:%s\n", Join(seen).c_str());
    checks_.Expect(IsSubsequence(seen, expected),
                   "statuses come in the expected order; expected:" + Join(expected));
    checks_.Expect(!seen.empty() && seen.back() == kDone, "the run ends with \"Status: Done\"");

    // One chooser is expected per outcome, Skipped and Refused included, across all runs.
    checks_.Expect(chooserFilters_.size() == atChooser.size(),
                   "one open-file dialog per archive: expected " +
                       std::to_string(atChooser.size()) + ", saw " +
                       std::to_string(chooserFilters_.size()));
    // Only pairs both lists have are compared; a difference in count was reported just above.
    for (std::size_t i = 0; i < std::min(atChooser.size(), chooserFilters_.size()); ++i) {
        // The chooser index keeps counting across runs, so it wraps over the bases the same way
        // Run computed its index.
        const std::string name = archiveBases_[i % archiveBases_.size()] + ".pbo";
        checks_.Expect(chooserFilters_[i] == name, "chooser " + std::to_string(i + 1) + " offers " +
                                                       name + ", shows \"" + chooserFilters_[i] +
                                                       "\"");
        // statusAtChooser_ is filled in step with chooserFilters_ in Run, so index i is valid in
        // both.
        checks_.Expect(statusAtChooser_[i] == atChooser[i],
                       "while the chooser for " + name + " is open the status reads \"" +
                           atChooser[i] + "\", not \"" + statusAtChooser_[i] + "\"");
    }

    checks_.Expect(messages_.size() == messages.size(),
                   "message boxes: expected " + std::to_string(messages.size()) + ", saw " +
                       std::to_string(messages_.size()));
    // Boxes are compared by position, up to the shorter of the two lists.
    for (std::size_t i = 0; i < std::min(messages.size(), messages_.size()); ++i) {
        // An empty expected caption and text accept any box (our own wordings).
        if (messages[i].caption.empty() && messages[i].text.empty())
            continue;
        checks_.Expect(
            messages_[i].caption == messages[i].caption && messages_[i].text == messages[i].text,
            "message box " + std::to_string(i + 1) + " reads \"" + Printable(messages[i].caption) +
                "\": \"" + Printable(messages[i].text) + "\"");
    }
}

void PatchSession::ExpectTemporaryFoldersGone() {
    // Each leftover working folder gives one failed check that names it.
    for (const std::string& folder : WorkingFolders())
        checks_.Expect(false, "the working folder " + folder + " is gone");
    for (const char* name : {"extract", "unpack"})
        checks_.Expect(!FolderExists(UserTemporaryFolder() + name),
                       std::string("no \"") + name + "\" in the user's temporary folder");
}

void PatchSession::Close() {
    // A patcher that has already exited is left as it is, with no check of its exit code.
    if (process_->HasExited())
        return;
    PostMessageA(main_, WM_CLOSE, 0, 0);
    // A timeout leaves code empty, which fails the check just like a nonzero code.
    const auto code = process_->WaitForExit(kExitLimitMs);
    checks_.Expect(code.has_value() && *code == 0, "the patcher ends with exit code 0 when closed");
}

}  // namespace e2e
