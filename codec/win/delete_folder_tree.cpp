/*
 * Deletes a folder tree depth first. Each folder's items go before the folder itself, because
 * RemoveDirectoryA removes only empty folders, and links are removed without being entered. Every
 * failure is ignored and the walk goes on.
 */
#include "win/delete_folder_tree.h"

#include <windows.h>

#include "win/folder_items.h"

namespace kvr {

namespace {

void DeleteContents(const std::string& folder) {
    ForEachFolderItem(folder,
                      [](const std::string& path, const WIN32_FIND_DATAA& item, ItemKind kind) {
                          switch (kind) {
                              case ItemKind::Skip:
                                  break;
                              // The recursion empties the subfolder and then removes it.
                              case ItemKind::Folder:
                                  DeleteFolderTree(path);
                                  break;
                              case ItemKind::FolderLink:
                                  // RemoveDirectory on a link removes the link, not its target's
                                  // files.
                                  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                                  RemoveDirectoryA(path.c_str());
                                  break;
                              case ItemKind::File:
                                  // Setting the archive flag alone clears read-only, which
                                  // DeleteFileA would refuse.
                                  if (item.dwFileAttributes != FILE_ATTRIBUTE_ARCHIVE)
                                      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
                                  DeleteFileA(path.c_str());
                                  break;
                          }
                      });
}

}  // namespace

void DeleteFolderTree(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    const bool isLink =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!isLink)
        DeleteContents(folder);
    RemoveDirectoryA(folder.c_str());
}

}  // namespace kvr
