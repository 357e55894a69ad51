#pragma once

// Which file a name reaches, told by the system's identity of the file (device and
// inode on Linux, volume serial number and file id on Windows), not by the text of
// its path: two names through a link, a "..", a hard link or another letter case
// compare alike.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pbo {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` reaches (links followed); none when it cannot be
// reached.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Whether `path` reaches the file of `identity`.
bool IsFile(const std::filesystem::path& path, const std::optional<FileIdentity>& identity);

}  // namespace pbo
