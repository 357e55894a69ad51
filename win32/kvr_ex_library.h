#pragma once

// The one way every caller loads the codec library: from a path (usually beside
// the program or in the system folder), its exports looked up by name through
// the signatures of kvr_ex.h.

#include <string>

#include "kvr_ex.h"
#include "unique_handle.h"

namespace win32 {

class KvrExLibrary {
  public:
    explicit KvrExLibrary(const std::string& path);

    // The library in the running program's own folder.
    static KvrExLibrary besideProgram();

    bool loaded() const { return module_.valid(); }
    // Null when the library is not loaded or lacks the export.
    kvr_ex::WorkerFunction worker(const char* exportName) const;
    kvr_ex::InfoFunction info() const;

  private:
    ModuleHandle module_;
};

}  // namespace win32
