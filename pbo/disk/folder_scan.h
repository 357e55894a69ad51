#pragma once

// The list of files to pack: depth-first, each folder's items in byte order of
// their names, files and folders interleaved, so a folder's files stand where the
// folder's name sorts. Folders themselves make no entry.
//
// Left out, and listed in `leftOut` so that the caller can say so: empty folders,
// links to folders (a link back up the tree would otherwise be packed again and
// again), FIFOs, sockets and devices, broken links, items matching an exclude
// pattern, and the caller's own output files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/exclude_rules.h"

namespace pbo {

struct ScannedFile {
    std::string name;  // relative to the scanned folder, "\" between folder names
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int32_t timeStamp = 0;
    bool timeClamped = false;  // its time lies outside what 32 bits can hold
};

enum class LeftOutKind { EmptyFolder, LinkToFolder, Special, BrokenLink, Excluded, OwnOutput };

struct LeftOutItem {
    LeftOutKind kind;
    std::string name;  // as ScannedFile::name
};

struct ScanRules {
    // Over the relative name (exclude_rules.h); a folder left out takes
    // everything in it.
    ExcludeRules excludes;
    // True for an item that must never be packed whatever its name (the archive
    // being written, its backup and temporary file): given the folder it lies in
    // and its file name.
    std::function<bool(const std::filesystem::path& folder, const std::string& fileName)>
        isOwnOutput;
    // The entry name of a file or folder at the root, from its file name; the
    // name itself when not given. Entries are ordered by these names.
    std::function<std::string(const std::string& fileName)> rootEntryName;
    // Put before every name, for a folder that stands below the root its names
    // count from ("scripts\" when adding the folder scripts of a mod): patterns
    // match the whole name, and rootEntryName is not applied.
    std::string namePrefix;
};

struct ScanResult {
    std::vector<ScannedFile> files;
    std::vector<LeftOutItem> leftOut;
    // For each of rules.excludes, whether it decided any item (left it out or
    // brought it back): one that decided none had no effect.
    std::vector<bool> rulesDeciding;
    // Set when a folder or file of the tree could not be listed or examined.
    std::filesystem::path failedPath;
    std::string reason;
};

// Whether entry `a` comes before entry `b` in a scan's order: folder names
// compared one by one in byte order, so that "a\b" comes before "a.txt".
bool ComesFirstInScan(std::string_view a, std::string_view b);

// False when the scan failed (result.failedPath and result.reason say why).
bool ScanFolder(const std::filesystem::path& root, const ScanRules& rules, ScanResult& result);

}  // namespace pbo
