// The library's four exports. The 32-bit build gives the workers the stdcall form
// (five 32-bit arguments, 20 bytes removed by the callee) and a one-byte result;
// kvr_ex.def (the only source of the export table) maps the undecorated names to "_Name" at fixed
// ordinals.

#include <windows.h>

#include "compress_packer.h"
#include "extract_worker.h"
#include "file_io.h"
#include "plain_packer.h"
#include "worker_args.h"

namespace {

constexpr char kInfoText[] =
    "KVR Extended Dynamic-link library\r\n"
    "version 1.7 (build 07.07.2005)\r\n"
    "\r\n"
    "All functions written by the PBO Patcher project team\r\n"
    "Contacts: <pbo-patcher@example.org>";

using Worker = bool (*)(const kvr::WorkerArgs&, kvr::FileSystem&);

// Nothing may unwind into the caller's frames: they are not C++.
BOOLEAN RunWorker(Worker worker, HWND owner, const char* firstPath, const char* destination,
                  HWND progressBar, HWND percentLabel) {
    try {
        kvr::Win32FileSystem files;
        const kvr::WorkerArgs args{owner, firstPath, destination, progressBar, percentLabel};
        return worker(args, files) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

extern "C" {

BOOLEAN WINAPI PackPbo(HWND owner, const char* sourceFolder, const char* destination,
                       HWND progressBar, HWND percentLabel) {
    return RunWorker(kvr::PackFolderPlain, owner, sourceFolder, destination, progressBar,
                     percentLabel);
}

BOOLEAN WINAPI CompressPbo(HWND owner, const char* sourceFolder, const char* destination,
                           HWND progressBar, HWND percentLabel) {
    return RunWorker(kvr::CompressFolder, owner, sourceFolder, destination, progressBar,
                     percentLabel);
}

BOOLEAN WINAPI DecompressPbo(HWND owner, const char* archivePath, const char* destination,
                             HWND progressBar, HWND percentLabel) {
    return RunWorker(kvr::DecompressArchive, owner, archivePath, destination, progressBar,
                     percentLabel);
}

const char* WINAPI GetInfoDll() {
    return kInfoText;
}

}  // extern "C"
