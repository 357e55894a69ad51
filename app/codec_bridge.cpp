#include "codec_bridge.h"

#include <string>

#include "folders.h"
#include "resource_ids.h"
#include "win_handles.h"

namespace {

// The worker exports take five 32-bit arguments, stdcall, and give a one-byte
// boolean: only the low byte of the return register means anything.
using WorkerExport = BOOLEAN(WINAPI*)(HWND owner, const char* first_path, const char* destination,
                                      HWND progress_bar, HWND percent_label);

bool CallWorker(HWND owner, const char* export_name, const char* missing_message,
                const char* first_path, const char* destination) {
    // A loader fault (in the library's start-up code) would need structured exception
    // handling around LoadLibraryA, which mingw's C++ compiler does not offer; the
    // loader itself turns a failed initialisation into a null handle.
    const std::string library_path = SystemFolder() + "\\kvr_ex.dll";
    UniqueModule library(LoadLibraryA(library_path.c_str()));
    if (!library) {
        MessageBoxA(owner, "DLL not found : kvr_ex.dll", "Error", MB_OK);
        return false;
    }
    auto worker = reinterpret_cast<WorkerExport>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), export_name)));
    if (worker == nullptr) {
        MessageBoxA(owner, missing_message, "Error", MB_OK);
        return false;
    }
    HWND percent_label = GetDlgItem(owner, IDC_PERCENT);
    HWND progress_bar = GetDlgItem(owner, IDC_PROGRESS);
    return worker(owner, first_path, destination, progress_bar, percent_label) != 0;
}

}  // namespace

bool UnpackArchive(HWND owner, const char* archive_path, const char* destination_folder) {
    return CallWorker(owner, "_DecompressPbo", "Function not found : _DecompressPbo", archive_path,
                      destination_folder);
}

bool PackFolder(HWND owner, const char* source_folder, const char* destination_folder) {
    return CallWorker(owner, "_CompressPbo", "Function not found : _CompressPbo", source_folder,
                      destination_folder);
}
