#include "loader/kvr_ex_library.h"

#include "win32/dll_search.h"
#include "win32/folder_ops.h"

namespace kvr_ex {

// A loader fault in the library's start-up code would need structured exception
// handling around LoadLibraryA, which mingw's C++ compiler does not offer; the
// loader itself turns a failed initialisation into a null handle.
Library::Library(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}

Library Library::besideProgram() {
    return Library(win32::ProgramFolder() + kLibraryFileName);
}

WorkerFunction Library::worker(const char* exportName) const {
    return win32::ExportOf<WorkerFunction>(module_.get(), exportName);
}

InfoFunction Library::info() const {
    return win32::ExportOf<InfoFunction>(module_.get(), kInfoExport);
}

}  // namespace kvr_ex
