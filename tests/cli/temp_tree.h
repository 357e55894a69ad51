#pragma once

// Fixture trees on disk: a temporary folder removed with everything in it, and
// helpers to write and read files with known contents and times.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::test {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes `bytes` at `path`, creating its folders; gives it the modification time
// `stamp` (seconds since 1970 UTC).
void WriteFile(const std::filesystem::path& path, const Bytes& bytes, std::int32_t stamp);
Bytes ReadFile(const std::filesystem::path& path);
std::int64_t ModificationStamp(const std::filesystem::path& path);

// Every regular file under `root`, as relative names with "/" separators, sorted.
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

}  // namespace pbo::test
