#pragma once

// The list of files to pack: depth-first, each folder's items in byte order of
// their names, files and folders interleaved, so a folder's files stand where the
// folder's name sorts. Folders themselves make no entry.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pbo::cli {

struct ScannedFile {
    std::string name;  // relative to the scanned folder, "\" between folder names
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int32_t timeStamp = 0;
};

// False when a folder or file of the tree cannot be listed or examined; `failedPath`
// and `reason` then say which and why.
bool ScanFolder(const std::filesystem::path& root, std::vector<ScannedFile>& files,
                std::filesystem::path& failedPath, std::string& reason);

}  // namespace pbo::cli
