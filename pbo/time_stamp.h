#pragma once

// Archive time stamps are whole seconds since 1970-01-01 00:00 UTC, held in 32 bits.

#include <cstdint>
#include <filesystem>
#include <string>

namespace pbo {

// The file time rounded down to a whole second; times beyond the 32-bit range
// are held at its ends rather than wrapped into another century, and `clamped` (if
// given) says so: the caller warns, since the archive cannot hold the real time.
std::int32_t StampFromFileTime(std::filesystem::file_time_type time, bool* clamped = nullptr);

std::filesystem::file_time_type FileTimeFromStamp(std::int32_t stamp);

// "YYYY-MM-DD HH:MM:SS", in UTC.
std::string FormatStampUtc(std::int32_t stamp);

}  // namespace pbo
