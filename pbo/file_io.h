#pragma once

// Whole-file reads and writes. Every failure comes back as a reason a person can
// read; the caller names the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace pbo::cli {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& reason);

// Creates or replaces `path` with `bytes`.
bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    std::string& reason);

// The platform's text for an errno value, or `fallback` when there is none.
std::string ReasonFromErrno(int error, const char* fallback);

}  // namespace pbo::cli
