#include "scenarios.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "patch_archives.h"
#include "resources/resource_ids.h"
#include "screenshot.h"
#include "win32/unique_handle.h"

namespace e2e {

namespace {

const std::vector<Outcome> kAllPatched(5, Outcome::Patched);

ChooserAnswer ChooseListed(const PatchSession& session, int index) {
    return {ChooserAnswer::Kind::Choose, session.Fixture().Archives()[index].path};
}

void ExpectOutcomes(Checks& checks, const PatchSession& session,
                    const std::vector<Outcome>& outcomes) {
    const auto& archives = session.Fixture().Archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        if (outcomes[i] == Outcome::Patched)
            ExpectPatched(checks, archives[i], session.Payloads());
        else
            ExpectUntouched(checks, archives[i]);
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
    std::vector<Outcome> outcomes;
    for (const auto& archive : session.Fixture().Archives()) {
        const bool hasRows =
            std::any_of(session.Payloads().begin(), session.Payloads().end(),
                        [&](const Payload& payload) { return payload.base == archive.base; });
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
    session.ExpectRun(kAllPatched, {});
    for (const auto& archive : session.Fixture().Archives()) {
        const std::size_t before = checks.Failures().size();
        ExpectPatched(checks, archive, session.Payloads());
        std::printf("%-14s %s (%zu files, %.1f MB archive before)\n",
                    (archive.base + ".pbo").c_str(),
                    checks.Failures().size() == before ? "patched, checked entry by entry"
                                                       : "NOT patched as expected",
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
                {"demo_run", "patch the add-on given with --addon and report", DemoRun},
            });
        return all;
    }();
    return scenarios;
}

}  // namespace e2e
