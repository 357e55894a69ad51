#include "win/source_folder_scan.h"

#include <windows.h>

#include "win/folder_items.h"
#include "win/time_stamps.h"
#include "win/worker_paths.h"

namespace kvr {

namespace {

class FolderScan {
  public:
    FolderScan(const std::string& base, long bias) : base_(base), bias_(bias) {}

    void scan(const std::string& folder) {
        ForEachFolderItem(
            folder, [this](const std::string& path, const WIN32_FIND_DATAA& item, ItemKind kind) {
                if (kind == ItemKind::Folder)
                    scan(path);
                else if (kind == ItemKind::File)
                    add(path, item);
                // Folder links are not followed.
            });
    }

    std::vector<SourceFile> files;

  private:
    void add(const std::string& path, const WIN32_FIND_DATAA& item) {
        SourceFile file;
        file.name = CutToPathLimit(path.substr(base_.size() + 1));
        file.size = std::uint64_t{item.nFileSizeHigh} << 32 | item.nFileSizeLow;
        file.timeStamp = DaysToTimeStamp(FileTimeToDays(item.ftLastWriteTime, bias_));
        files.push_back(std::move(file));
    }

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
    return std::move(scan.files);
}

}  // namespace kvr
