#pragma once

// A fresh folder under the temporary folder for one test, removed with everything
// in it afterwards, and small file helpers over it.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::test {

using Bytes = std::vector<std::uint8_t>;

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const {
        return path_ + "\\" + std::string(relative);
    }

  private:
    std::string path_;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
// Creates the missing folders of a relative path under `root` first.
void WriteTreeFile(const std::string& root, std::string_view relative, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
bool PathExists(const std::string& path);
void MakeFolders(const std::string& path);
// Removes a tree whatever its attributes.
void RemoveTree(const std::string& path);

FILETIME LastWriteTime(const std::string& path);
void SetLastWrite(const std::string& path, const FILETIME& time);
// Seconds since 1970-01-01 UTC <-> FILETIME.
FILETIME UnixToFileTime(std::int64_t seconds, int milliseconds = 0);
std::int64_t FileTimeToUnix(const FILETIME& time);

}  // namespace kvr::test
