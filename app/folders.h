#pragma once

// The temporary root and the system folder that every step of a patch run builds on.

#include <string>

#include "win32/admin_folder.h"

// The two folders every step of a patch run builds its paths from. The system
// folder is recorded once at start; the temporary root is each run's own working
// folder, recorded while the run lasts. The temporary root ends with a backslash;
// the system folder does not.

namespace patcher {

constexpr unsigned kFolderBufferSize = 261;

// Fills the system folder's buffer with GetSystemDirectoryA and 261. A call that
// fails leaves it empty, and the paths built from it fail where they are used.
void RecordFolders();

// Empty while no run is under way.
std::string TemporaryRoot();
std::string SystemFolder();

// The working folder of one patch run: a folder that only SYSTEM and the
// Administrators may change, made fresh under a random name in the Windows
// folder's Temp (win32::AdminOnlyFolder), so that no unelevated process can plant
// links in it beforehand or swap its contents while the run waits at a chooser.
// While this object lives its path and a trailing "\" are the temporary root; at
// its end the record is cleared and the folder, emptied by the run by then,
// removed.
class WorkingFolder {
  public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // False when the folder could not be made, or its path would not fit the
    // temporary root's buffer; the temporary root is then empty.
    bool made() const { return made_; }

  private:
    win32::AdminOnlyFolder folder_;
    bool made_ = false;
};

}  // namespace patcher
