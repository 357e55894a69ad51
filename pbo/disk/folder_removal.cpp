#include "disk/folder_removal.h"

#include <vector>

#include "disk/folder_listing.h"
#include "disk/system_path.h"

namespace pbo {

namespace fs = std::filesystem;

bool RemoveTree(const fs::path& path, std::error_code& ec) {
    ec.clear();
    const auto status = fs::symlink_status(SystemPath(path), ec);
    if (ec || !fs::exists(status)) {
        const bool missing = !fs::exists(status);
        if (missing)
            ec.clear();
        return missing;
    }
    // A link that Windows shows as a folder is a folder here: its listing tells
    // links apart, and no link is entered.
    if (fs::is_directory(status)) {
        std::vector<FolderItem> items;
        if (!ListFolder(path, items, ec))
            return false;
        for (const auto& item : items) {
            const fs::path inner = path / item.name;
            if (item.isLink)
                fs::remove(SystemPath(inner), ec);
            if (item.isLink ? bool(ec) : !RemoveTree(inner, ec))
                return false;
        }
    }
    fs::remove(SystemPath(path), ec);
    return !ec;
}

}  // namespace pbo
