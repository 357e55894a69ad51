/*
 * Both public functions run one codec-library export through CallWorker. It loads kvr_ex.dll from
 * the system folder, finds the export by name, and calls it with the two paths and the owner's
 * progress bar and percent label. A missing library or export is reported in a message box and
 * returns false; otherwise a nonzero result from the worker means success.
 */
#include "app/codec_bridge.h"

#include "app/folders.h"
#include "loader/kvr_ex_library.h"
#include "resources/resource_ids.h"

namespace patcher {

namespace {

bool CallWorker(HWND owner, const char* exportName, const char* missingMessage,
                const std::string& path, const std::string& destination) {
    const kvr_ex::Library library(SystemFolder() + "\\" + kvr_ex::kLibraryFileName);
    if (!library.loaded()) {
        MessageBoxA(owner, "DLL not found : kvr_ex.dll", "Error", MB_OK);
        return false;
    }
    const kvr_ex::WorkerFunction worker = library.worker(exportName);
    if (worker == nullptr) {
        MessageBoxA(owner, missingMessage, "Error", MB_OK);
        return false;
    }
    // GetDlgItem gives null for a control the window lacks, and that null is passed on to the
    // worker.
    HWND percentLabel = GetDlgItem(owner, IDC_PERCENT);
    HWND progressBar = GetDlgItem(owner, IDC_PROGRESS);
    return worker(owner, path.c_str(), destination.c_str(), progressBar, percentLabel) != 0;
}

}  // namespace

bool UnpackWithLibrary(HWND owner, const std::string& archivePath,
                       const std::string& destinationFolder) {
    return CallWorker(owner, kvr_ex::kDecompressExport, "Function not found : _DecompressPbo",
                      archivePath, destinationFolder);
}

bool CompressWithLibrary(HWND owner, const std::string& sourceFolder,
                         const std::string& destinationFolder) {
    return CallWorker(owner, kvr_ex::kCompressExport, "Function not found : _CompressPbo",
                      sourceFolder, destinationFolder);
}

}  // namespace patcher
