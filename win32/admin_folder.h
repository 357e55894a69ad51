#pragma once

// A working folder for an elevated program that no process of an ordinary user
// can change: created fresh under a random name, with a protected DACL that grants
// only SYSTEM and the Administrators (inherited by everything made inside it), in
// a parent where users may create items of their own but not delete or rename
// anyone else's (the Windows folder's Temp). A folder in the user's own temporary
// folder would not do: the owner of a parent may rename any sub-folder in it,
// however strict that sub-folder's DACL.
//
// Under Wine DACLs are neither kept nor enforced (a file's security is made up
// from its Unix mode): only a test on Windows shows the protection itself.

#include <windows.h>

#include <string>
#include <string_view>

#include "win32/unique_handle.h"

namespace win32 {

// The security a working folder is created with: owner the Administrators group;
// a protected DACL (nothing inherited from the parent) of exactly two grants, full
// access for SYSTEM and for the Administrators, each inherited by sub-folders and
// files.
class AdminOnlySecurity {
  public:
    AdminOnlySecurity();
    AdminOnlySecurity(const AdminOnlySecurity&) = delete;
    AdminOnlySecurity& operator=(const AdminOnlySecurity&) = delete;

    bool ok() const { return ok_; }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    bool ok_ = false;
    BYTE system_[SECURITY_MAX_SID_SIZE] = {};
    BYTE administrators_[SECURITY_MAX_SID_SIZE] = {};
    // Room for the ACL header and two ACEs of the largest SIDs, in DWORDs so that the
    // ACL is aligned as the system wants it.
    DWORD acl_[64] = {};
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// The Windows folder's Temp (GetSystemWindowsDirectoryA: the shared one, also on a
// terminal server), without a trailing "\"; empty when it cannot be read.
std::string SystemTempFolder();

// `prefix` followed by 32 hexadecimal digits from the system's random source;
// empty when the source fails.
std::string RandomName(std::string_view prefix);

class AdminOnlyFolder {
  public:
    // Creates a new folder of a random name under `parent` (which must be a plain
    // folder) with AdminOnlySecurity. A name that exists already is never taken
    // over: another random name is tried, a few times. The folder is held open
    // while this object lives, so that it cannot be renamed or replaced.
    AdminOnlyFolder(const std::string& parent, std::string_view prefix);
    // Removes the folder when it is empty by then; a folder that still holds
    // something is left in place, silently.
    ~AdminOnlyFolder();
    AdminOnlyFolder(const AdminOnlyFolder&) = delete;
    AdminOnlyFolder& operator=(const AdminOnlyFolder&) = delete;

    bool made() const { return held_.valid(); }
    // Without a trailing "\"; empty when the folder could not be made.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    FileHandle held_;
};

}  // namespace win32
