#pragma once

// Fixture trees on disk: files written and read with known contents and times,
// in the tests' one temporary folder (support/temp_folder.h).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "temp_folder.h"

namespace pbo::test {

using support::Bytes;
using support::TempFolder;

// Writes `bytes` at `path`, creating its folders; gives it the modification time
// `stamp` (seconds since 1970 UTC).
void WriteFile(const std::filesystem::path& path, const Bytes& bytes, std::int32_t stamp);
Bytes ReadFile(const std::filesystem::path& path);
std::int64_t ModificationStamp(const std::filesystem::path& path);

// Every regular file under `root`, as relative names with "/" separators, sorted.
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

}  // namespace pbo::test
