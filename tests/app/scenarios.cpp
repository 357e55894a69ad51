#include "scenarios.h"

#include <cstdio>
#include <thread>

#include "patch_archives.h"
#include "resource_ids.h"
#include "screenshot.h"
#include "unique_handle.h"

namespace e2e {

namespace {

const std::vector<Outcome> kAllPatched(5, Outcome::Patched);

ChooserAnswer ChooseListed(const PatchSession& session, int index) {
    return {ChooserAnswer::Kind::Choose, session.Fixture().Archives()[index].path};
}

ChooserAnswer ChooseFirstCancelRest(const PatchSession& session, int index) {
    if (index == 0)
        return ChooseListed(session, 0);
    return {ChooserAnswer::Kind::Cancel, {}};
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

void UnreadableArchive(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "unreadable_archive", checks);
    if (!session.Ready())
        return;
    const auto& held = session.Fixture().Archive("WRMKORV1");
    win32::FileHandle lock = HoldExclusively(held.path);
    checks.Expect(static_cast<bool>(lock), "hold WRMKORV1.pbo open");
    const std::vector<Outcome> outcomes = {Outcome::Patched, Outcome::UnpackFails, Outcome::Patched,
                                           Outcome::Patched, Outcome::Patched};
    const bool ended =
        session.Run([&](int index, const OwnedDialog&) { return ChooseListed(session, index); });
    lock.reset();
    if (!ended)
        return;
    session.ExpectRun(outcomes, {{"Error", ErrorText(2, "WRMKORV1.pbo")}});
    ExpectOutcomes(checks, session, outcomes);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void LibraryMissing(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "library_missing", checks);
    if (!session.Ready())
        return;
    const std::vector<Outcome> outcomes = {Outcome::UnpackFails, Outcome::Skipped, Outcome::Skipped,
                                           Outcome::Skipped, Outcome::Skipped};
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (index == 0)
                checks.Expect(DeleteFileA(PatchSession::SystemLibraryPath().c_str()) != 0,
                              "delete the library written by the run");
            return ChooseFirstCancelRest(session, index);
        }))
        return;
    session.ExpectRun(outcomes, {{"Error", "DLL not found : kvr_ex.dll"},
                                 {"Error", ErrorText(2, "WRMCONFIG.pbo")}});
    ExpectOutcomes(checks, session, outcomes);
    session.ExpectTemporaryFoldersGone();
    session.Close();
}

void LibraryWithoutCompress(const DriverSettings& settings, Checks& checks) {
    PatchSession session(settings, "library_without_compress", checks);
    if (!session.Ready())
        return;
    const std::vector<Outcome> outcomes = {Outcome::PackFails, Outcome::Skipped, Outcome::Skipped,
                                           Outcome::Skipped, Outcome::Skipped};
    if (!session.Run([&](int index, const OwnedDialog&) {
            if (index == 0)
                checks.Expect(CopyFileA(settings.noCompressDll.c_str(),
                                        PatchSession::SystemLibraryPath().c_str(), FALSE) != 0,
                              "put the library without _CompressPbo in place");
            return ChooseFirstCancelRest(session, index);
        }))
        return;
    session.ExpectRun(outcomes, {{"Error", "Function not found : _CompressPbo"},
                                 {"Error", ErrorText(4, "WRMCONFIG.pbo")}});
    ExpectOutcomes(checks, session, outcomes);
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
    std::vector<demo::Bytes> patched;
    for (const auto& archive : session.Fixture().Archives()) {
        patched.emplace_back();
        ReadFileBytes(archive.path, patched.back());
    }
    if (!session.Run(chooseAll))
        return;
    session.ExpectRuns({kAllPatched, std::vector<Outcome>(5, Outcome::AlreadyPatched)}, {});
    // The archives as the first run left them, and the originals still in ".bak".
    ExpectOutcomes(checks, session, kAllPatched);
    const auto& archives = session.Fixture().Archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        demo::Bytes now;
        checks.Expect(ReadFileBytes(archives[i].path, now) && now == patched[i],
                      archives[i].base + ".pbo is as the first run left it");
        checks.Expect(!FileExists(archives[i].path + ".kv~"),
                      archives[i].base + ".pbo has no unfinished file beside it");
    }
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
    std::printf("screenshots: %s\\before.bmp, during.bmp, after.bmp\n", shots.c_str());
    session.Close();
}

}  // namespace

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"full_run", "all five archives chosen and patched; screenshots", FullRun},
        {"cancelled_chooser", "WRMKORV2's chooser cancelled: skipped silently", CancelledChooser},
        {"unreadable_archive", "WRMKORV1 held open elsewhere: error 2", UnreadableArchive},
        {"library_missing", "library deleted after extraction: DLL not found, error 2",
         LibraryMissing},
        {"library_without_compress", "library lacks _CompressPbo: error 4", LibraryWithoutCompress},
        {"payloads_unwritable", "system32\\kvr_ex.dll held open: error 1, no chooser",
         PayloadsUnwritable},
        {"second_apply_ignored", "Apply patch pressed again during the run", SecondApplyIgnored},
        {"close_during_run", "close request during the run closes after it", CloseDuringRun},
        {"second_run_keeps_originals", "a second run finds the archives patched; .bak kept",
         SecondRunKeepsOriginals},
        {"other_name_refused", "a file of another name is refused, nothing touched",
         OtherNameRefused},
        {"demo_run", "patch the add-on given with --addon and report", DemoRun},
    };
    return scenarios;
}

}  // namespace e2e
