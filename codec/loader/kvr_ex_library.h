#pragma once

// The one way every caller of the codec library loads it: from a path (usually beside
// the program or in the system folder), its exports looked up by name through
// the signatures of kvr_ex.h.

#include <string>

#include "kvr_ex.h"
#include "win32/unique_handle.h"

namespace kvr_ex {

class Library {
  public:
    explicit Library(const std::string& path);

    // The library in the running program's own folder.
    static Library besideProgram();

    bool loaded() const { return module_.valid(); }
    // Null when the library is not loaded or lacks the export.
    WorkerFunction worker(const char* exportName) const;
    InfoFunction info() const;

  private:
    win32::ModuleHandle module_;
};

}  // namespace kvr_ex
