// Usage: library_round_trip [--controls] KVR_EX_DLL ADDON_DIR WORK_DIR
// The baseline of the patch-run benchmark: unpacks and packs again each of the
// five archives of ADDON_DIR straight through the codec library, in one process,
// with no window, and prints the time of each step (QueryPerformanceCounter).
// With --controls the library reports into a visible window's progress bar (102)
// and static label (104), as it does in the patcher, and the run also prints how
// many positions and texts the controls received. The archives are first copied
// into WORK_DIR, which the run then uses.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "loader/kvr_ex_library.h"
#include "patch_archives.h"
#include "wine_path.h"

namespace {

// Converts two performance-counter readings to seconds by dividing their tick difference by the
// counter frequency; e.g. 30,000,000 ticks at 10,000,000 per second give 3.0.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// A visible window with the patcher's two progress controls, each subclassed to
// count what it is sent.
class VisibleControls {
  public:
    VisibleControls() {
        // Registers the progress-bar class before the bar is created from PROGRESS_CLASSA.
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&classes);
        // The top window is a plain visible STATIC that only hosts the bar (ID 102) and the label
        // (ID 104).
        window_ =
            CreateWindowExA(0, "STATIC", "library_round_trip", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                            40, 420, 120, nullptr, nullptr, nullptr, nullptr);
        bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20,
                               window_, reinterpret_cast<HMENU>(102), nullptr, nullptr);
        label_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 40, 380, 20, window_,
                                 reinterpret_cast<HMENU>(104), nullptr, nullptr);
        // Subclassing swaps in the counting procedures and keeps the originals, to which every
        // message is then passed on unchanged.
        barProc_ = Subclass(bar_, &BarProc);
        labelProc_ = Subclass(label_, &LabelProc);
        UpdateWindow(window_);
    }
    // Destroying the top window also destroys its two child controls.
    ~VisibleControls() { DestroyWindow(window_); }
    VisibleControls(const VisibleControls&) = delete;
    VisibleControls& operator=(const VisibleControls&) = delete;

    HWND window() const { return window_; }
    HWND bar() const { return bar_; }
    HWND label() const { return label_; }
    static long positions() { return positions_; }
    static long texts() { return texts_; }

  private:
    static WNDPROC Subclass(HWND control, WNDPROC proc) {
        return reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    }
    static LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
        // The comparison yields 0 or 1, so only PBM_SETPOS messages raise the count; everything is
        // still forwarded to the bar's original procedure.
        positions_ += message == PBM_SETPOS;
        return CallWindowProcA(barProc_, bar, message, wParam, lParam);
    }
    static LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
        texts_ += message == WM_SETTEXT;
        return CallWindowProcA(labelProc_, label, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    HWND bar_ = nullptr;
    HWND label_ = nullptr;
    // Static since window procedures receive no object pointer; the saved procedures and counts
    // are shared class-wide.
    static inline WNDPROC barProc_ = nullptr;
    static inline WNDPROC labelProc_ = nullptr;
    static inline long positions_ = 0;
    static inline long texts_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // The flag is recognised only as the first argument; it is then dropped so the check below
    // sees exactly three operands.
    const bool withControls = argc > 1 && std::strcmp(argv[1], "--controls") == 0;
    if (withControls) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: library_round_trip [--controls] KVR_EX_DLL ADDON_DIR WORK_DIR\n");
        return 2;
    }
    // The optional delays construction, so without --controls no window exists and null owner, bar
    // and label are handed to the library.
    std::optional<VisibleControls> controls;
    if (withControls)
        controls.emplace();
    const HWND owner = controls ? controls->window() : nullptr;
    const HWND bar = controls ? controls->bar() : nullptr;
    const HWND label = controls ? controls->label() : nullptr;
    const kvr_ex::Library library(support::WindowsPathFromWine(argv[1]));
    const kvr_ex::WorkerFunction decompress = library.worker(kvr_ex::kDecompressExport);
    const kvr_ex::WorkerFunction compress = library.worker(kvr_ex::kCompressExport);
    // Either missing export ends the run with status 1 before any file is touched.
    if (!decompress || !compress) {
        std::fprintf(stderr, "cannot load the workers of %s\n", argv[1]);
        return 1;
    }
    const std::string addon = support::WindowsPathFromWine(argv[2]);
    const std::string work = support::WindowsPathFromWine(argv[3]);
    const std::string archives = work + "\\archives";
    const std::string unpack = work + "\\unpack";
    // CreateDirectoryA results are ignored, so an already existing work folder is reused.
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(archives.c_str(), nullptr);
    for (std::string_view base : patch::kArchiveBases) {
        const std::string name = std::string(base) + ".pbo";
        // Any existing .bak of the archive is deleted, and each archive is copied over any earlier
        // copy (FALSE allows overwriting); a failed copy ends the run with 1.
        DeleteFileA((archives + "\\" + name + ".bak").c_str());
        if (!CopyFileA((addon + "\\" + name).c_str(), (archives + "\\" + name).c_str(), FALSE)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", name.c_str(), addon.c_str());
            return 1;
        }
    }

    double unpackTotal = 0;
    double packTotal = 0;
    for (std::string_view base : patch::kArchiveBases) {
        const std::string name(base);
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        const bool unpacked = decompress(owner, (archives + "\\" + name + ".pbo").c_str(),
                                         unpack.c_str(), bar, label);
        QueryPerformanceCounter(&t1);
        // When unpacking fails the pack step is skipped, so t1 and t2 are read back to back and
        // the message below says unpack.
        const bool packed = unpacked && compress(owner, (unpack + "\\" + name).c_str(),
                                                 archives.c_str(), bar, label);
        QueryPerformanceCounter(&t2);
        if (!packed) {
            std::fprintf(stderr, "%s.pbo: the library failed to %s it\n", name.c_str(),
                         unpacked ? "pack" : "unpack");
            return 1;
        }
        // Only successful archives reach here, so the totals cover a complete run; any failure has
        // already returned 1 without the summary.
        unpackTotal += Seconds(t0, t1);
        packTotal += Seconds(t1, t2);
        std::printf("%-14s unpack %7.2f s  pack %7.2f s\n", (name + ".pbo").c_str(),
                    Seconds(t0, t1), Seconds(t1, t2));
    }
    std::printf("library round trip: %.2f s (unpack %.2f s, pack %.2f s)\n",
                unpackTotal + packTotal, unpackTotal, packTotal);
    // The counts are printed only with --controls, since otherwise no controls were made.
    if (controls)
        std::printf("controls received: %ld positions, %ld texts\n", VisibleControls::positions(),
                    VisibleControls::texts());
    return 0;
}
