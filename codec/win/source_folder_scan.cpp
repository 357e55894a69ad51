/*
 * Lists every file under a source folder as records with a relative name, a size and a time stamp.
 * It recurses depth-first through subfolders in listing order. ListSourceFiles strips one trailing
 * "\" before the scan, so every listed path starts with the base followed by "\".
 */
#include "win/source_folder_scan.h"

#include <windows.h>

#include "win/time_stamps.h"
#include "win/worker_paths.h"
#include "win32/folder_listing.h"

namespace kvr {

namespace {

class FolderScan {
  public:
    FolderScan(const std::string& base, long bias) : base_(base), bias_(bias) {}

    void scan(const std::string& folder) {
        // The listing is taken per folder, so a folder that cannot be listed yields no items, and
        // the scan moves on.
        for (const win32::ListedItem& item : win32::ListFolder(folder).items) {
            const std::string path = folder + "\\" + item.name;
            if (item.kind == win32::ItemKind::Folder)
                scan(path);
            else if (item.kind == win32::ItemKind::File)
                add(path, item);
            // Links, to folders or to files, lead outside the tree: never packed.
        }
    }

    std::vector<SourceFile> files;

  private:
    void add(const std::string& path, const win32::ListedItem& item) {
        SourceFile file;
        // The base and its "\" are cut off. For example, base "C:\src" and path "C:\src\a\b.txt"
        // give "a\b.txt".
        file.name = CutToPathLimit(path.substr(base_.size() + 1));
        file.size = item.size;
        // The bias is read once by the caller, so every file in the scan uses the same one.
        file.timeStamp = DaysToTimeStamp(FileTimeToDays(item.lastWriteTime, bias_));
        files.push_back(std::move(file));
    }

    // base_ refers to the string in ListSourceFiles, which outlives the scan object.
    const std::string& base_;
    long bias_;
};

}  // namespace

std::vector<SourceFile> ListSourceFiles(const std::string& folder, long bias) {
    std::string base = folder;
    if (!base.empty() && base.back() == '\\')
        base.pop_back();
    FolderScan scan(base, bias);
    scan.scan(base);
    // Moving the vector out leaves the scan object empty, just before it goes away.
    return std::move(scan.files);
}

}  // namespace kvr
