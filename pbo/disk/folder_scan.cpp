#include "disk/folder_scan.h"

#include <algorithm>

#include "disk/file_time.h"
#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "disk/system_error.h"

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

    // Folders are matched as folders, so that "sub/" leaves one out with all it holds.
    bool excluded(const std::string& name, bool isFolder) const {
        return std::any_of(
            rules.excludePatterns.begin(), rules.excludePatterns.end(),
            [&](const std::string& p) { return MatchesItem(p, name, isFolder, kNamesIgnoreCase); });
    }

    bool folder(const fs::path& dir, const std::string& prefix) {
        std::error_code ec;
        // Each item by its file name and the name its entry takes.
        struct Item {
            std::string entryName;
            std::string fileName;
            fs::directory_entry item;
        };
        std::vector<Item> items;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string fileName = Utf8FromPath(it->path().filename());
            std::string entryName =
                prefix.empty() && rules.rootEntryName ? rules.rootEntryName(fileName) : fileName;
            items.push_back({std::move(entryName), std::move(fileName), *it});
        }
        if (ec)
            return fail(dir, ec);
        if (items.empty() && !prefix.empty()) {
            leaveOut(LeftOutKind::EmptyFolder, prefix.substr(0, prefix.size() - 1));
            return true;
        }
        // Byte order, not locale order: the archive's entry order must not depend
        // on the machine that packs it.
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.entryName < b.entryName; });
        for (const auto& [entryName, fileName, item] : items) {
            ec.clear();
            const std::string name = prefix + entryName;
            if (rules.isOwnOutput && rules.isOwnOutput(dir, fileName)) {
                leaveOut(LeftOutKind::OwnOutput, name);
                continue;
            }
            const bool isLink = item.is_symlink(ec);
            if (ec)
                return fail(item.path(), ec);
            std::error_code statusError;
            const auto status = item.status(statusError);  // follows a link
            if (excluded(name, !statusError && fs::is_directory(status))) {
                leaveOut(LeftOutKind::Excluded, name);
                continue;
            }
            if (fileName.find('\\') != std::string::npos) {
                // Possible in a Linux file name; an archive would read it as folders.
                result.failedPath = item.path();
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
                return fail(item.path(), ec);
            if (fs::is_directory(status)) {
                if (isLink) {
                    leaveOut(LeftOutKind::LinkToFolder, name);
                    continue;
                }
                if (!folder(item.path(), name + "\\"))
                    return false;
                continue;
            }
            if (!fs::is_regular_file(status)) {
                leaveOut(LeftOutKind::Special, name);
                continue;
            }
            ScannedFile file{name, item.path(), item.file_size(ec), 0, false};
            if (ec)
                return fail(item.path(), ec);
            if (!LastWriteStamp(item.path(), file.timeStamp, file.timeClamped, ec))
                return fail(item.path(), ec);
            result.files.push_back(std::move(file));
        }
        return true;
    }
};

}  // namespace

bool ScanFolder(const fs::path& root, const ScanRules& rules, ScanResult& result) {
    Scan scan{rules, result};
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
