#include "kvr_ex_library.h"

#include "folder_ops.h"

namespace win32 {

namespace {

// Through void*: FARPROC's declared type says nothing of the real one.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// A loader fault in the library's start-up code would need structured exception
// handling around LoadLibraryA, which mingw's C++ compiler does not offer; the
// loader itself turns a failed initialisation into a null handle.
KvrExLibrary::KvrExLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}

KvrExLibrary KvrExLibrary::besideProgram() {
    return KvrExLibrary(ProgramFolder() + kvr_ex::kLibraryFileName);
}

kvr_ex::WorkerFunction KvrExLibrary::worker(const char* exportName) const {
    return Lookup<kvr_ex::WorkerFunction>(module_.get(), exportName);
}

kvr_ex::InfoFunction KvrExLibrary::info() const {
    return Lookup<kvr_ex::InfoFunction>(module_.get(), kvr_ex::kInfoExport);
}

}  // namespace win32
