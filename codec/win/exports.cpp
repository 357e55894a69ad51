// The library's four exports (kvr_ex.h). kvr_ex.def, the only source of the export
// table, maps the undecorated names to "_Name" at fixed ordinals.

#include <windows.h>

#include "kvr_ex.h"
#include "win/archive_extractor.h"
#include "win/folder_packer.h"
#include "win/worker_args.h"
#include "win/worker_file_system.h"

namespace {

// The text GetInfoDll hands out. Static storage keeps the pointer valid while the library is
// loaded.
constexpr char kInfoText[] =
    "KVR Extended Dynamic-link library\r\n"
    "version 1.7 (build 07.07.2005)\r\n"
    "\r\n"
    "All functions written by the PBO Patcher project team\r\n"
    "Contacts: <pbo-patcher@example.org>";

// Nothing may unwind into the caller's frames: they are not C++.
template <class Worker>
BOOLEAN RunWorker(Worker&& worker, HWND owner, const char* path, const char* destination,
                  HWND progressBar, HWND percentLabel) {
    // catch (...) turns every exception that reaches here into FALSE.
    try {
        // Each call builds its own file system and arguments.
        kvr::Win32FileSystem files;
        const kvr::WorkerArgs args{owner, path, destination, progressBar, percentLabel};
        return worker(args, files) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Binds the pack method so the packer takes the same (args, files) call as ExtractArchive and fits
// RunWorker.
auto Packer(core::PackMethod method) {
    return [method](const kvr::WorkerArgs& args, kvr::FileSystem& files) {
        return kvr::PackFolderToArchive(args, files, method);
    };
}

}  // namespace

extern "C" {

// Stored packing: files are copied as they are.
BOOLEAN WINAPI PackPbo(HWND owner, const char* sourceFolder, const char* destination,
                       HWND progressBar, HWND percentLabel) {
    return RunWorker(Packer(core::PackMethod::Stored), owner, sourceFolder, destination,
                     progressBar, percentLabel);
}

// Same as PackPbo, but every file is laid out compressed.
BOOLEAN WINAPI CompressPbo(HWND owner, const char* sourceFolder, const char* destination,
                           HWND progressBar, HWND percentLabel) {
    return RunWorker(Packer(core::PackMethod::Compressed), owner, sourceFolder, destination,
                     progressBar, percentLabel);
}

// Extraction; archivePath goes into args.path.
BOOLEAN WINAPI DecompressPbo(HWND owner, const char* archivePath, const char* destination,
                             HWND progressBar, HWND percentLabel) {
    return RunWorker(kvr::ExtractArchive, owner, archivePath, destination, progressBar,
                     percentLabel);
}

// The caller gets the static text and must neither free nor change it.
const char* WINAPI GetInfoDll() {
    return kInfoText;
}

}  // extern "C"
