#include "folder_scan.h"

#include <algorithm>

#include "time_stamp.h"

namespace pbo::cli {

namespace fs = std::filesystem;

namespace {

struct Scan {
    std::vector<ScannedFile>& files;
    fs::path failedPath;
    std::string reason;

    bool fail(const fs::path& path, const std::error_code& ec) {
        failedPath = path;
        reason = ec.message();
        return false;
    }

    bool folder(const fs::path& dir, const std::string& prefix) {
        std::error_code ec;
        std::vector<fs::directory_entry> items;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            items.push_back(*it);
        if (ec)
            return fail(dir, ec);
        // Byte order, not locale order: the archive's entry order must not depend
        // on the machine that packs it.
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.path().filename().string() < b.path().filename().string();
        });
        for (const auto& item : items) {
            const std::string name = prefix + item.path().filename().string();
            const bool isFolder = item.is_directory(ec);
            if (ec)
                return fail(item.path(), ec);
            if (isFolder) {
                // A linked folder is not descended into: a link back up the tree
                // would otherwise pack the same files again and again.
                if (item.is_symlink(ec))
                    continue;
                if (!folder(item.path(), name + "\\"))
                    return false;
                continue;
            }
            const bool isFile = item.is_regular_file(ec);
            if (ec)
                return fail(item.path(), ec);
            if (!isFile)
                continue;  // sockets, pipes and devices have no contents to pack
            ScannedFile file{name, item.path(), item.file_size(ec), 0};
            if (ec)
                return fail(item.path(), ec);
            const auto time = item.last_write_time(ec);
            if (ec)
                return fail(item.path(), ec);
            file.timeStamp = StampFromFileTime(time);
            files.push_back(std::move(file));
        }
        return true;
    }
};

}  // namespace

bool ScanFolder(const fs::path& root, std::vector<ScannedFile>& files, fs::path& failedPath,
                std::string& reason) {
    Scan scan{files, {}, {}};
    if (scan.folder(root, ""))
        return true;
    failedPath = scan.failedPath;
    reason = scan.reason;
    return false;
}

}  // namespace pbo::cli
