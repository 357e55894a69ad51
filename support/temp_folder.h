#pragma once

// The one temporary folder of every test and benchmark: a new folder of its own
// under the system's temporary folder, removed with everything in it when it goes
// out of scope (read-only files too; a link inside is removed, never followed).

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

// Removes `path` with all it holds, as a temporary folder is removed: read-only
// files too, a link inside removed and never followed. Nothing there is no error.
void RemoveTree(const std::filesystem::path& path);

class TempFolder {
  public:
    // Named `prefix` and a random number, so that runs side by side never share one.
    explicit TempFolder(std::string_view prefix = "pbo-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // The folder as text, with `relative` after one separator ("\" on Windows):
    // what a Windows program's ANSI calls take. `relative` stands as given, so a
    // trailing separator in it is kept.
    std::string text(std::string_view relative = {}) const;

  private:
    std::filesystem::path path_;
};

}  // namespace support
