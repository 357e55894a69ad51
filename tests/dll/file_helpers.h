#pragma once

// Small file helpers for the library's tests, over ANSI paths as its callers pass
// them, in the tests' one temporary folder (support/temp_folder.h).

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "temp_folder.h"

namespace kvr::test {

using support::Bytes;
using support::TempFolder;

void WriteFileBytes(const std::string& path, const Bytes& bytes);
// Creates the missing folders of a relative path under `root` first.
void WriteTreeFile(const std::string& root, std::string_view relative, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
bool PathExists(const std::string& path);
void MakeFolders(const std::string& path);

FILETIME LastWriteTime(const std::string& path);
void SetLastWrite(const std::string& path, const FILETIME& time);
// Seconds since 1970-01-01 UTC <-> FILETIME.
FILETIME UnixToFileTime(std::int64_t seconds, int milliseconds = 0);
std::int64_t FileTimeToUnix(const FILETIME& time);

}  // namespace kvr::test
