/*
 * Loads kvr_ex.dll from the running test program's own folder rather than the search path and
 * looks each export up by name; a failed load or lookup leaves a null pointer for callers to check
 * through loaded() or the result.
 */
#include "kvr_ex_module.h"

#include <string>

namespace kvr::test {

KvrExModule::KvrExModule() {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    path = path.substr(0, path.rfind('\\') + 1) + "kvr_ex.dll";
    module_ = LoadLibraryA(path.c_str());
}

KvrExModule::~KvrExModule() {
    if (module_)
        FreeLibrary(module_);
}

WorkerExport KvrExModule::worker(const char* name) const {
    return reinterpret_cast<WorkerExport>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
}

InfoExport KvrExModule::info() const {
    return reinterpret_cast<InfoExport>(
        reinterpret_cast<void*>(GetProcAddress(module_, "_GetInfoDll")));
}

}  // namespace kvr::test
