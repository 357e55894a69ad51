#pragma once

// One folder's items, listed through the wide API and named in the ANSI code page
// exactly. The ANSI listing (FindFirstFileA) converts each name through the code
// page's best-fit table: a file named with fullwidth dots and backslashes is listed
// as "..\..\windows\system32\x.dll", and a walker that joins that to its folder
// reaches outside the tree. Here a name is taken only when it converts exactly and
// the result can name nothing but that one item: it holds no "\", "/" or ":" and is
// not "." or "..". Any other name is skipped, so that no walker acts on it through a
// name that means something else.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

enum class ItemKind {
    Folder,  // a real folder: walk into it
    Link,    // any reparse point, a folder's or a file's: leads elsewhere, never entered
    File,
};

// A reparse point is a link whatever its other bits; else the folder bit decides.
ItemKind KindOfItem(DWORD attributes);

struct ListedItem {
    std::string name;       // the exact ANSI form of `wideName`
    std::wstring wideName;  // as listed
    ItemKind kind;
    DWORD attributes;
    std::uint64_t size;  // the whole size the listing reported
    FILETIME lastWriteTime;
};

struct FolderListing {
    std::vector<ListedItem> items;  // in the listing's order; "." and ".." left out
    bool listedToEnd = false;       // false when the folder could not be listed, or not to its end
    int skippedNames = 0;           // names that could not be taken exactly
};

// Every item of `folder` (no trailing "\"), hidden and system ones included.
FolderListing ListFolder(const std::string& folder);

// The same for a folder open as `folder` (with FILE_LIST_DIRECTORY, synchronous),
// listed through its handle: what is listed is the folder held, whatever its path
// names meanwhile, and a hold that shuts out others' deletes does not shut out the
// listing, as a second open by path would be.
FolderListing ListOpenFolder(HANDLE folder);

// The ANSI form of a listed name when it converts exactly (no best fit, no default
// character, and back again to the same wide text) and can only be a name of its
// own; nothing otherwise.
std::optional<std::string> ExactItemName(std::wstring_view wideName);

// An ANSI path in the wide form the system itself gives it.
std::wstring WidePath(std::string_view path);

}  // namespace win32
