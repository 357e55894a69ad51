#include "disk/folder_scan.h"

#include <algorithm>

#include "disk/file_time.h"
#include "disk/folder_listing.h"
#include "disk/native_names.h"
#include "disk/system_error.h"
#include "disk/system_path.h"

namespace pbo {

namespace fs = std::filesystem;

namespace {

struct Scan {
    const ScanRules& rules;
    ScanResult& result;

    bool fail(const fs::path& path, const std::error_code& ec) {
        result.failedPath = path;
        result.reason = ReasonFromErrorCode(ec);
        return false;
    }

    void leaveOut(LeftOutKind kind, const std::string& name) {
        result.leftOut.push_back({kind, name});
    }

    // Folders are matched as folders, so that "sub/" leaves one out with all it
    // holds; a folder left out is not looked into.
    bool excluded(const std::string& name, bool isFolder) {
        const auto rule = rules.excludes.decidingRule(name, isFolder, kNamesIgnoreCase);
        if (!rule)
            return false;
        result.rulesDeciding[*rule] = true;
        return !rules.excludes.rules()[*rule].bringsBack;
    }

    bool folder(const fs::path& dir, const std::string& prefix) {
        std::error_code ec;
        std::vector<FolderItem> listed;
        if (!ListFolder(dir, listed, ec))
            return fail(dir, ec);
        // Each item by its file name and the name its entry takes; its path as the
        // user's path to the folder continues, for messages.
        struct Item {
            std::string entryName;
            std::string fileName;
            fs::path path;
            bool isLink;
        };
        std::vector<Item> items;
        for (const auto& listedItem : listed) {
            std::string fileName = Utf8FromPath(listedItem.name);
            std::string entryName =
                prefix.empty() && rules.rootEntryName ? rules.rootEntryName(fileName) : fileName;
            items.push_back({std::move(entryName), std::move(fileName), dir / listedItem.name,
                             listedItem.isLink});
        }
        if (items.empty() && !prefix.empty()) {
            leaveOut(LeftOutKind::EmptyFolder, prefix.substr(0, prefix.size() - 1));
            return true;
        }
        // Byte order, not locale order: the archive's entry order must not depend
        // on the machine that packs it.
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.entryName < b.entryName; });
        for (const auto& [entryName, fileName, path, isLink] : items) {
            ec.clear();
            const std::string name = prefix + entryName;
            if (rules.isOwnOutput && rules.isOwnOutput(dir, fileName)) {
                leaveOut(LeftOutKind::OwnOutput, name);
                continue;
            }
            std::error_code statusError;
            const auto status = fs::status(SystemPath(path), statusError);  // follows a link
            if (excluded(name, !statusError && fs::is_directory(status))) {
                leaveOut(LeftOutKind::Excluded, name);
                continue;
            }
            if (fileName.find('\\') != std::string::npos) {
                // Possible in a Linux file name; an archive would read it as folders.
                result.failedPath = path;
                result.reason =
                    "its name holds \"\\\", which an archive takes as a folder "
                    "separator; rename it to pack it";
                return false;
            }
            ec = statusError;
            if (isLink && !fs::exists(status)) {
                leaveOut(LeftOutKind::BrokenLink, name);
                continue;
            }
            if (ec)
                return fail(path, ec);
            if (fs::is_directory(status)) {
                if (isLink) {
                    leaveOut(LeftOutKind::LinkToFolder, name);
                    continue;
                }
                if (!folder(path, name + "\\"))
                    return false;
                continue;
            }
            if (!fs::is_regular_file(status)) {
                leaveOut(LeftOutKind::Special, name);
                continue;
            }
            ScannedFile file{name, path, fs::file_size(SystemPath(path), ec), 0, false};
            if (ec)
                return fail(path, ec);
            if (!LastWriteStamp(path, file.timeStamp, file.timeClamped, ec))
                return fail(path, ec);
            result.files.push_back(std::move(file));
        }
        return true;
    }
};

}  // namespace

bool ScanFolder(const fs::path& root, const ScanRules& rules, ScanResult& result) {
    Scan scan{rules, result};
    result.rulesDeciding.assign(rules.excludes.rules().size(), false);
    return scan.folder(root, rules.namePrefix);
}

bool ComesFirstInScan(std::string_view a, std::string_view b) {
    while (true) {
        const std::size_t endA = a.find('\\');
        const std::size_t endB = b.find('\\');
        const std::string_view partA = a.substr(0, endA);
        const std::string_view partB = b.substr(0, endB);
        if (partA != partB)
            return partA < partB;
        // One name is a folder above the other, or both are the same name.
        if (endA == std::string_view::npos || endB == std::string_view::npos)
            return endA == std::string_view::npos && endB != std::string_view::npos;
        a.remove_prefix(endA + 1);
        b.remove_prefix(endB + 1);
    }
}

}  // namespace pbo
