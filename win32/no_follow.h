#pragma once

// Acting on an item of the disk itself, never on what a link in its place points
// to. Two systems fail in two ways: Windows follows a link unless the item is opened
// with FILE_FLAG_OPEN_REPARSE_POINT, and some systems (Wine among them) follow it
// even then, reporting the link's target on the handle. So every item is opened
// without following and then proved to be where it was asked for: the place the
// system resolves the handle to must be its folder's place and its own name. A
// handle that resolves elsewhere went through a link and is left alone. Folders are
// held open without FILE_SHARE_DELETE while what is inside them is worked on, so that
// no other program can rename them or put a link in their place meanwhile.

#include <windows.h>

#include <string>
#include <string_view>

#include "unique_handle.h"

namespace win32 {

// Opens the item at `path` as itself (a link as the link), folders too; invalid when
// it cannot be opened.
FileHandle OpenItem(const std::wstring& path, DWORD access, DWORD share);

// Where the system places the item behind `item` (its normalized NT path); empty when
// it will not say.
std::wstring PlaceOf(HANDLE item);

// The attributes of the open `item`; INVALID_FILE_ATTRIBUTES when it will not say.
// (GetFileInformationByHandle says more, at several times the cost under Wine.)
DWORD AttributesOf(HANDLE item);

// Whether the open `item` is the one named `name` in the folder at `folderPlace`
// (letter case aside), not something a link led to.
bool IsItemAt(HANDLE item, const std::wstring& folderPlace, std::wstring_view name);

// A real folder (no link) opened and held: while it is held, nobody can rename,
// remove or replace it, so a path through it keeps naming what was checked.
class HeldFolder {
  public:
    HeldFolder() = default;
    // The folder at `path`, which must be a real folder where its parent folder says.
    // `access` adds to what is needed to list it (DELETE, to remove it through the hold).
    static HeldFolder Open(const std::string& path, DWORD access = 0);
    // The real folder `name` inside `parent`; invalid when it is anything else.
    static HeldFolder OpenChild(const HeldFolder& parent, const std::string& name,
                                DWORD access = 0);
    // The folder `name` inside `parent`, created when missing; invalid when something
    // else (a file, a link) stands there or it cannot be made.
    static HeldFolder OpenOrCreate(const HeldFolder& parent, const std::string& name);

    bool valid() const { return handle_.valid(); }
    HANDLE handle() const { return handle_.get(); }
    const std::string& path() const { return path_; }
    const std::wstring& place() const { return place_; }

  private:
    FileHandle handle_;
    std::string path_;
    std::wstring place_;
};

// Creates a new file at `path` for reading and writing (no sharing): whatever file
// or link stood there is first removed as a name, so nothing is ever written
// through a link or into a file that has other names. Invalid when the old item
// cannot be removed (a folder, a link this system follows on opening, a file in use
// or read-only) or the file cannot be created.
FileHandle CreateFreshFile(const std::string& path);

// Removes the file or link at `path` as a name (a link as the link, never what it
// points to); true when nothing stands there afterwards.
bool RemoveFileName(const std::string& path);

}  // namespace win32
