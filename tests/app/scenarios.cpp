#include "scenarios.h"

#include <aclapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "patch_archives.h"
#include "resources/resource_ids.h"
#include "screenshot.h"
#include "win32/unique_handle.h"
#include "wine_links.h"

namespace e2e {

namespace {

const std::vector<Outcome> kAllPatched(5, Outcome::Patched);

ChooserAnswer ChooseListed(const PatchSession& session, int index) {
    return {ChooserAnswer::Kind::Choose, session.ListedArchive(index).path};
}

// `outcomes` holds one outcome per archive the patcher asks for; the add-on's
// archives it does not ask for stay as they were.
void ExpectOutcomes(Checks& checks, const PatchSession& session,
                    const std::vector<Outcome>& outcomes) {
    const auto& listed = session.ArchiveBases();
    for (const auto& archive : session.Fixture().Archives()) {
        const auto at = std::find(listed.begin(), listed.end(), archive.base);
        if (at != listed.end() &&
            outcomes[static_cast<std::size_t>(at - listed.begin())] == Outcome::Patched)
            ExpectPatched(checks, archive, session.Payloads());
        else
            ExpectUntouched(checks, archive);
    }
}

// Each archive's bytes as they stand now, in the fixture's order.
std::vector<demo::Bytes> ArchiveBytes(Checks& checks, const PatchSession& session) {
    std::vector<demo::Bytes> all;
    for (const auto& archive : session.Fixture().Archives()) {
        all.emplace_back();
        checks.Expect(ReadFileBytes(archive.path, all.back()), archive.base + ".pbo can be read");
    }
    return all;
}

// Each archive byte for byte as `earlier` holds it; `when` names that moment.
void ExpectArchivesAsBefore(Checks& checks, const PatchSession& session,
                            const std::vector<demo::Bytes>& earlier, const std::string& when) {
    const auto& archives = session.Fixture().Archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        demo::Bytes now;
        checks.Expect(ReadFileBytes(archives[i].path, now) && now == earlier[i],
                      archives[i].base + ".pbo is byte for byte as " + when);
    }
}

// Opens a file so that nobody else may open it, as a program holding it would.
win32::FileHandle HoldExclusively(const std::string& path) {
    return win32::FileHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void FullRun(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "full_run", checks);
    if (!session.Ready())
        return;
    const std::string shots = session.OutputFolder();
    // The dialog paints its controls after it shows; give it that moment.
    Sleep(1000);
    checks.Expect(SaveWindowScreenshot(session.MainWindow(), shots + "\\before.bmp"),
                  "screenshot before the run");
    // Taken a moment into packing the largest archive, so that the bar has moved;
    // from a thread of its own, since the status recorder must not stop polling.
    std::thread duringShot;
    bool duringSaved = false;
    session.OnStatus([&](const std::string& status) {
        if (!duringShot.joinable() && status == "Status: Compressing WRMKORV3.pbo")
            duringShot = std::thread([&] {
                Sleep(300);
                duringSaved = SaveWindowScreenshot(session.MainWindow(), shots + "\\during.bmp");
            });
    });
    const bool ended =
        session.Run([&](int index, const OwnedDialog&) { return ChooseListed(session, index); });
    session.OnStatus({});
    if (duringShot.joinable())
        duringShot.join();
    checks.Expect(duringSaved, "screenshot during the run");
    if (!ended)
        return;
    checks.Expect(SaveWindowScreenshot(session.MainWindow(), shots + "\\after.bmp"),
                  "screenshot after the run");
    std::printf("screenshots: %s\\{before,during,after}.bmp\n", shots.c_str());
    session.ExpectRun(kAllPatched, {});
    ExpectOutcomes(checks, session, kAllPatched);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void CancelledChooser(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "cancelled_chooser", checks);
    if (!session.Ready())
        return;
    const std::vector<Outcome> outcomes = {Outcome::Patched, Outcome::Patched, Outcome::Skipped,
                                           Outcome::Patched, Outcome::Patched};
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (index == 2)
                return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
            return ChooseListed(session, index);
        }))
        return;
    session.ExpectRun(outcomes, {});
    ExpectOutcomes(checks, session, outcomes);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

// One archive fails in a way the patcher reports with its error box, and the
// run goes on. Archives whose outcome is Skipped get their chooser cancelled; the
// others are chosen.
struct FailingArchiveCase {
    std::string_view scenario;
    std::string_view what;
    std::vector<Outcome> outcomes;
    std::vector<SeenMessage> messages;
    // Before "Apply patch": returns a handle that is held open through the run.
    std::function<win32::FileHandle(const PatchSession&, Checks&)> beforeRun;
    // At the first chooser, before it is answered (the payloads are written then).
    std::function<void(const DriverSettings&, Checks&)> atFirstChooser;
};

std::vector<Outcome> FirstFailsRestCancelled(Outcome first) {
    return {first, Outcome::Skipped, Outcome::Skipped, Outcome::Skipped, Outcome::Skipped};
}

const std::vector<FailingArchiveCase>& FailingArchiveCases() {
    static const std::vector<FailingArchiveCase> cases = {
        {"unreadable_archive",
         "WRMKORV1 held open elsewhere: error 2",
         {Outcome::Patched, Outcome::UnpackFails, Outcome::Patched, Outcome::Patched,
          Outcome::Patched},
         {{"Error", ErrorText(2, "WRMKORV1.pbo")}},
         [](const PatchSession& session, Checks& checks) {
             win32::FileHandle lock = HoldExclusively(session.Fixture().Archive("WRMKORV1").path);
             checks.Expect(static_cast<bool>(lock), "hold WRMKORV1.pbo open");
             return lock;
         },
         {}},
        {"library_missing",
         "library deleted after extraction: DLL not found, error 2",
         FirstFailsRestCancelled(Outcome::UnpackFails),
         {{"Error", "DLL not found : kvr_ex.dll"}, {"Error", ErrorText(2, "WRMCONFIG.pbo")}},
         {},
         [](const DriverSettings&, Checks& checks) {
             checks.Expect(DeleteFileA(PatchSession::SystemLibraryPath().c_str()) != 0,
                           "delete the library written by the run");
         }},
        {"library_without_compress",
         "library lacks _CompressPbo: error 4",
         FirstFailsRestCancelled(Outcome::PackFails),
         {{"Error", "Function not found : _CompressPbo"}, {"Error", ErrorText(4, "WRMCONFIG.pbo")}},
         {},
         [](const DriverSettings& settings, Checks& checks) {
             checks.Expect(CopyFileA(settings.noCompressDll.c_str(),
                                     PatchSession::SystemLibraryPath().c_str(), FALSE) != 0,
                           "put the library without _CompressPbo in place");
         }},
    };
    return cases;
}

void FailingArchive(const FailingArchiveCase& failing, const DriverSettings& settings,
                    Checks& checks) {
    PatchSession session(settings, std::string(failing.scenario), checks);
    if (!session.Ready())
        return;
    win32::FileHandle held;
    if (failing.beforeRun)
        held = failing.beforeRun(session, checks);
    const bool ended = session.Run([&](int index, const OwnedDialog&) {
        if (index == 0 && failing.atFirstChooser)
            failing.atFirstChooser(settings, checks);
        if (failing.outcomes[index] == Outcome::Skipped)
            return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
        return ChooseListed(session, index);
    });
    held.reset();
    if (!ended)
        return;
    session.ExpectRun(failing.outcomes, failing.messages);
    ExpectOutcomes(checks, session, failing.outcomes);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void PayloadsUnwritable(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "payloads_unwritable", checks);
    if (!session.Ready())
        return;
    const win32::FileHandle lock = HoldExclusively(PatchSession::SystemLibraryPath());
    if (!checks.Expect(static_cast<bool>(lock), "hold system32\\kvr_ex.dll open"))
        return;
    if (!session.Run([&](int, const OwnedDialog&) {
            return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
        }))
        return;
    session.ExpectRun({}, {{"Error", ErrorText(1, "")}}, false);
    ExpectOutcomes(checks, session, std::vector<Outcome>(5, Outcome::Skipped));
    // The run's own working folder goes after error 1 too: no later run uses it.
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void SecondApplyIgnored(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "second_apply_ignored", checks);
    if (!session.Ready())
        return;
    const HWND apply = GetDlgItem(session.MainWindow(), IDC_APPLY_PATCH);
    // Once through the codec library's message pump, once through the chooser's
    // modal loop: neither may start a run inside the run.
    bool clicked = false;
    session.OnStatus([&](const std::string& status) {
        if (!clicked && status.starts_with("Status: Compressing ")) {
            clicked = true;
            PostMessageA(apply, BM_CLICK, 0, 0);
        }
    });
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (index == 1)
                PostMessageA(apply, BM_CLICK, 0, 0);
            return ChooseListed(session, index);
        }))
        return;
    session.OnStatus({});
    checks.Expect(clicked, "a click landed while the library was packing");
    session.ExpectRun(kAllPatched, {});
    ExpectOutcomes(checks, session, kAllPatched);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

// "Apply patch" stays enabled after a run. A second run over the patched archives
// finds every payload in place, packs nothing and keeps each ".bak", the original.
void SecondRunKeepsOriginals(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "second_run_keeps_originals", checks);
    if (!session.Ready())
        return;
    auto chooseAll = [&](int index, const OwnedDialog&) { return ChooseListed(session, index); };
    if (!session.Run(chooseAll))
        return;
    ExpectOutcomes(checks, session, kAllPatched);
    const std::vector<demo::Bytes> patched = ArchiveBytes(checks, session);
    if (!session.Run(chooseAll))
        return;
    session.ExpectRuns({kAllPatched, std::vector<Outcome>(5, Outcome::AlreadyPatched)}, {});
    // The archives as the first run left them, and the originals still in ".bak".
    ExpectOutcomes(checks, session, kAllPatched);
    ExpectArchivesAsBefore(checks, session, patched, "the first run left it");
    for (const auto& archive : session.Fixture().Archives())
        checks.Expect(!FileExists(archive.path + ".kv~"),
                      archive.base + ".pbo has no unfinished file beside it");
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void CloseDuringRun(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "close_during_run", checks);
    if (!session.Ready())
        return;
    const HWND main = session.MainWindow();
    bool closeSent = false;
    session.OnStatus([&](const std::string& status) {
        if (!closeSent && status.starts_with("Status: Compressing ")) {
            closeSent = true;
            PostMessageA(main, WM_CLOSE, 0, 0);
        }
    });
    if (!session.Run([&](int index, const OwnedDialog&) { return ChooseListed(session, index); }))
        return;
    session.OnStatus({});
    checks.Expect(closeSent, "a close request landed during the run");
    const auto code = session.Process().WaitForExit(15000);
    checks.Expect(code.has_value() && *code == 0,
                  "the patcher closes by itself after the run, with exit code 0");
    ExpectOutcomes(checks, session, kAllPatched);
    session.ExpectTemporaryFoldersGone();
    checks.Expect(session.ChooserCount() == 5, "the run went on through all five archives");
}

void OtherNameRefused(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "other_name_refused", checks);
    if (!session.Ready())
        return;
    const auto& config = session.Fixture().Archive("WRMCONFIG");
    const std::string other = session.Fixture().Folder() + "\\other.pbo";
    checks.Expect(WriteFileBytes(other, config.image), "write other.pbo");
    const std::vector<Outcome> outcomes = {Outcome::Refused, Outcome::Skipped, Outcome::Skipped,
                                           Outcome::Skipped, Outcome::Skipped};
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (index == 0)
                return ChooserAnswer{ChooserAnswer::Kind::Choose, other};
            return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
        }))
        return;
    // The refusal's wording is the program's own: any one box will do.
    session.ExpectRun(outcomes, {{"", ""}});
    ExpectOutcomes(checks, session, outcomes);
    demo::Bytes bytes;
    checks.Expect(ReadFileBytes(other, bytes) && bytes == config.image, "other.pbo is unchanged");
    checks.Expect(!FileExists(other + ".bak"), "other.pbo has no .bak");
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

// Each replaced entry carries the patch's own time, and every other entry its
// time from the archive: the same add-on patched again later gives the same bytes.
void PatchedTwiceIdentical(const DriverSettings& given, Checks& checks) {
    // Small archives: two whole runs must fit the scenario's limit under emulation.
    DriverSettings settings = given;
    settings.bytesPerArchive = std::min<std::size_t>(given.bytesPerArchive, 128 * 1024);
    PatchSession session(settings, "patched_twice_identical", checks);
    if (!session.Ready())
        return;
    auto chooseAll = [&](int index, const OwnedDialog&) { return ChooseListed(session, index); };
    if (!session.Run(chooseAll))
        return;
    ExpectOutcomes(checks, session, kAllPatched);
    const std::vector<demo::Bytes> first = ArchiveBytes(checks, session);
    for (const auto& archive : session.Fixture().Archives()) {
        // Back to the add-on as it was, as a player who undoes the patch by hand.
        checks.Expect(CopyFileA((archive.path + ".bak").c_str(), archive.path.c_str(), FALSE) &&
                          DeleteFileA((archive.path + ".bak").c_str()),
                      archive.base + ".pbo.bak put back in place of " + archive.base + ".pbo");
    }
    // A stamp taken from the clock would now differ by seconds.
    Sleep(3000);
    if (!session.Run(chooseAll))
        return;
    session.ExpectRuns({kAllPatched, kAllPatched}, {});
    ExpectOutcomes(checks, session, kAllPatched);
    ExpectArchivesAsBefore(checks, session, first, "the first patch made it");
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

bool IsWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(),
                          static_cast<int>(prefix.size()), prefix.data(),
                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// Who the DACL of `folder` grants anything to, as well-known SIDs (WinNullSid for
// any other SID); empty when it cannot be read.
std::vector<WELL_KNOWN_SID_TYPE> GranteesOf(const std::string& folder) {
    std::vector<WELL_KNOWN_SID_TYPE> grantees;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return grantees;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) ||
            static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        WELL_KNOWN_SID_TYPE who = WinNullSid;
        for (const WELL_KNOWN_SID_TYPE type :
             {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinWorldSid, WinBuiltinUsersSid,
              WinAuthenticatedUserSid, WinInteractiveSid, WinCreatorOwnerSid})
            if (IsWellKnownSid(sid, type))
                who = type;
        grantees.push_back(who);
    }
    LocalFree(descriptor);
    return grantees;
}

// The run's working folder, as the player's own unelevated programs meet it: made
// fresh under a new name for every run in the Windows folder's Temp, not in the
// user's temporary folder; granting nothing to anyone but SYSTEM and the
// Administrators; gone when the run ends. Under Wine a DACL is neither kept (Wine
// makes one up from the Unix mode bits) nor enforced, so that the folder keeps an
// unelevated process out is for a test on Windows; here the read-back DACL grants
// no group of users anything.
//
// Links planted as such a process would plant them, from the Unix side, are never
// written through: in the user's temporary folder before the run, where the
// patcher once kept its folders (a hard link at extract\WRMCONFIG\config.cpp and a
// link to a folder as "unpack"), and in the working folder while a chooser is open
// (a hard link where the copy step puts config.cpp, unpack\WRMCONFIG\config.cpp).
void WorkingFolderRuns(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "working_folder", checks);
    if (!session.Ready())
        return;
    const std::string victims = session.OutputFolder() + "\\victims";
    const demo::Bytes victimBytes = {'v', 'i', 'c', 't', 'i', 'm'};
    CreateDirectoryA(victims.c_str(), nullptr);
    CreateDirectoryA((victims + "\\folder").c_str(), nullptr);
    const std::string victim = victims + "\\victim.txt";
    const std::string secondVictim = victims + "\\second.txt";
    checks.Expect(WriteFileBytes(victim, victimBytes) && WriteFileBytes(secondVictim, victimBytes),
                  "write the victims");
    const std::string userTemp = PatchSession::UserTemporaryFolder();
    CreateDirectoryA((userTemp + "extract").c_str(), nullptr);
    CreateDirectoryA((userTemp + "extract\\WRMCONFIG").c_str(), nullptr);
    checks.Expect(CreateHardLinkA((userTemp + "extract\\WRMCONFIG\\config.cpp").c_str(),
                                  victim.c_str(), nullptr) != 0,
                  "plant a hard link at %TEMP%\\extract\\WRMCONFIG\\config.cpp");
    checks.Expect(support::MakeUnixLink(victims + "\\folder", userTemp + "unpack"),
                  "plant a link to a folder at %TEMP%\\unpack");

    const auto config = std::find_if(
        session.Payloads().begin(), session.Payloads().end(), [](const Payload& payload) {
            return payload.base == "WRMCONFIG" && payload.innerPath == "config.cpp";
        });
    checks.Expect(config != session.Payloads().end(), "the patch carries WRMCONFIG\\config.cpp");
    std::vector<std::string> seen;
    const std::vector<Outcome> firstRun = {Outcome::Patched, Outcome::Skipped, Outcome::Skipped,
                                           Outcome::Skipped, Outcome::Skipped};
    for (int run = 0; run < 2; ++run) {
        const bool ended = session.Run([&](int index, const OwnedDialog&) {
            if (index != 0)
                return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
            const auto folders = PatchSession::WorkingFolders();
            if (!checks.Expect(folders.size() == 1, "one working folder while the run waits"))
                return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
            const std::string& folder = folders.front();
            seen.push_back(folder);
            std::printf("working folder: %s\n", folder.c_str());
            checks.Expect(!StartsWithNoCase(folder, userTemp),
                          "the working folder is not in the user's temporary folder");
            demo::Bytes written;
            checks.Expect(config != session.Payloads().end() &&
                              ReadFileBytes(folder + "extract\\WRMCONFIG\\config.cpp", written) &&
                              written == config->bytes,
                          "the payloads are in the working folder");
            const auto grantees = GranteesOf(folder.substr(0, folder.size() - 1));
            checks.Expect(!grantees.empty(), "the working folder's DACL reads back");
            if (!IsWine())
                checks.Expect(
                    grantees == std::vector<WELL_KNOWN_SID_TYPE>{WinLocalSystemSid,
                                                                 WinBuiltinAdministratorsSid},
                    "the working folder grants SYSTEM and the Administrators, no one else");
            for (const WELL_KNOWN_SID_TYPE group :
                 {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid, WinInteractiveSid})
                checks.Expect(std::find(grantees.begin(), grantees.end(), group) == grantees.end(),
                              "the working folder grants no group of users anything");
            if (run == 0) {
                CreateDirectoryA((folder + "unpack").c_str(), nullptr);
                CreateDirectoryA((folder + "unpack\\WRMCONFIG").c_str(), nullptr);
                checks.Expect(
                    CreateHardLinkA((folder + "unpack\\WRMCONFIG\\config.cpp").c_str(),
                                    secondVictim.c_str(), nullptr) != 0,
                    "plant a hard link at unpack\\WRMCONFIG\\config.cpp while the chooser is open");
                return ChooseListed(session, index);
            }
            return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
        });
        if (!ended)
            return;
        checks.Expect(PatchSession::WorkingFolders().empty(), "the working folder is gone");
    }
    support::RemoveUnixLink(userTemp + "unpack");
    DeleteFileA((userTemp + "extract\\WRMCONFIG\\config.cpp").c_str());
    RemoveDirectoryA((userTemp + "extract\\WRMCONFIG").c_str());
    RemoveDirectoryA((userTemp + "extract").c_str());
    session.ExpectRuns({firstRun, std::vector<Outcome>(5, Outcome::Skipped)}, {});
    ExpectOutcomes(checks, session, firstRun);
    checks.Expect(seen.size() == 2 && seen[0] != seen[1],
                  "each run has a working folder of its own");
    for (const std::string& path : {victim, secondVictim}) {
        demo::Bytes bytes;
        checks.Expect(ReadFileBytes(path, bytes) && bytes == victimBytes,
                      path + " is not written through its hard link");
    }
    WIN32_FIND_DATAA found;
    const win32::FindHandle listing(FindFirstFileA((victims + "\\folder\\*").c_str(), &found));
    bool empty = listing.valid();
    if (listing.valid())
        do
            empty = empty &&
                    (std::string(found.cFileName) == "." || std::string(found.cFileName) == "..");
        while (FindNextFileA(listing.get(), &found));
    checks.Expect(empty, "nothing is written through the link at %TEMP%\\unpack");
    session.Close();
}

// A patcher built from an author's own manifest (--patcher, --manifest) and files
// (--payloads): the archives with rows are chosen, the others cancelled, and the
// patcher carries exactly the author's files.
void AuthorPatch(const DriverSettings& settings, Checks& checks) {
    if (!checks.Expect(!settings.payloads.empty(), "--payloads names the author's files"))
        return;
    PatchSession session(settings, "author_patch", checks);
    if (!session.Ready())
        return;
    for (const Payload& payload : session.Payloads()) {
        std::string file = settings.payloads + "\\" + payload.base + "\\" + payload.innerPath;
        demo::Bytes bytes;
        checks.Expect(ReadFileBytes(file, bytes) && bytes == payload.bytes,
                      "the patcher carries " + file + " unchanged");
    }
    // The patcher asks for its own archives: all five from the build, those with rows
    // from `pbo patch build`. One without rows is cancelled, as the README says.
    std::vector<Outcome> outcomes;
    for (const std::string& base : session.ArchiveBases()) {
        const bool hasRows =
            std::any_of(session.Payloads().begin(), session.Payloads().end(),
                        [&](const Payload& payload) { return payload.base == base; });
        outcomes.push_back(hasRows ? Outcome::Patched : Outcome::Skipped);
    }
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (outcomes[index] == Outcome::Skipped)
                return ChooserAnswer{ChooserAnswer::Kind::Cancel, {}};
            return ChooseListed(session, index);
        }))
        return;
    session.ExpectRun(outcomes, {});
    // Entry by entry with the core's reader: the author's bytes where a row says,
    // every other entry as it was, and the ".bak" the archive as it was.
    ExpectOutcomes(checks, session, outcomes);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

// The demo: the archives of an existing add-on folder patched in one run, with
// what happened to each and the time from the click to "Status: Done".
void DemoRun(const DriverSettings& given, Checks& checks) {
    if (!checks.Expect(!given.addon.empty(), "--addon names the add-on folder"))
        return;
    DriverSettings settings = given;
    settings.statusPollMs = 50;
    PatchSession session(settings, "demo_run", checks);
    if (!session.Ready())
        return;
    const std::string shots = session.OutputFolder();
    Sleep(1000);
    SaveWindowScreenshot(session.MainWindow(), shots + "\\before.bmp");
    std::thread duringShot;
    ULONGLONG doneAt = 0;
    const ULONGLONG start = GetTickCount64();
    session.OnStatus([&](const std::string& status) {
        std::printf("  [%7.2f s] %s\n", (GetTickCount64() - start) / 1000.0, status.c_str());
        std::fflush(stdout);
        if (status == "Status: Done")
            doneAt = GetTickCount64();
        if (!duringShot.joinable() && status == "Status: Compressing WRMKORV3.pbo")
            duringShot = std::thread([&] {
                Sleep(1000);
                SaveWindowScreenshot(session.MainWindow(), shots + "\\during.bmp");
            });
    });
    const bool ended =
        session.Run([&](int index, const OwnedDialog&) { return ChooseListed(session, index); },
                    settings.limitMs);
    session.OnStatus({});
    if (duringShot.joinable())
        duringShot.join();
    if (!ended)
        return;
    SaveWindowScreenshot(session.MainWindow(), shots + "\\after.bmp");
    // Every archive the patcher asks for is patched; an add-on's other archives (a
    // patch of fewer archives than the add-on has) stay as they were.
    session.ExpectRun(std::vector<Outcome>(session.ArchiveBases().size(), Outcome::Patched), {});
    const auto& listed = session.ArchiveBases();
    for (const auto& archive : session.Fixture().Archives()) {
        const std::size_t before = checks.Failures().size();
        const bool asked = std::find(listed.begin(), listed.end(), archive.base) != listed.end();
        if (asked)
            ExpectPatched(checks, archive, session.Payloads());
        else
            ExpectUntouched(checks, archive);
        std::printf("%-14s %s (%zu files, %.1f MB archive before)\n",
                    (archive.base + ".pbo").c_str(),
                    checks.Failures().size() != before ? "NOT as expected"
                    : asked                            ? "patched, checked entry by entry"
                                                       : "not in the patch, unchanged",
                    archive.files.size(), archive.image.size() / 1048576.0);
    }
    session.ExpectTemporaryFoldersGone();
    std::printf("patch run: %.2f s from \"Apply patch\" to \"Status: Done\"\n",
                doneAt ? (doneAt - start) / 1000.0 : 0.0);
    session.Close();
}

}  // namespace

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = [] {
        std::vector<Scenario> all = {
            {"full_run", "all five archives chosen and patched; screenshots", FullRun},
            {"cancelled_chooser", "WRMKORV2's chooser cancelled: skipped silently",
             CancelledChooser},
        };
        for (const FailingArchiveCase& failing : FailingArchiveCases())
            all.push_back({failing.scenario, failing.what,
                           [&failing](const DriverSettings& settings, Checks& checks) {
                               FailingArchive(failing, settings, checks);
                           }});
        all.insert(
            all.end(),
            {
                {"payloads_unwritable", "system32\\kvr_ex.dll held open: error 1, no chooser",
                 PayloadsUnwritable},
                {"second_apply_ignored", "Apply patch pressed again during the run",
                 SecondApplyIgnored},
                {"close_during_run", "close request during the run closes after it",
                 CloseDuringRun},
                {"second_run_keeps_originals", "a second run finds the archives patched; .bak kept",
                 SecondRunKeepsOriginals},
                {"other_name_refused", "a file of another name is refused, nothing touched",
                 OtherNameRefused},
                {"patched_twice_identical", "the same add-on patched twice gives the same archives",
                 PatchedTwiceIdentical},
                {"author_patch", "an author's own manifest: its files in place, all else kept",
                 AuthorPatch},
                {"working_folder",
                 "a new working folder only administrators may change; planted links not followed",
                 WorkingFolderRuns},
                {"demo_run", "patch the add-on given with --addon and report", DemoRun},
            });
        return all;
    }();
    return scenarios;
}

}  // namespace e2e
