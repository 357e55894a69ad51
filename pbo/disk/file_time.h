#pragma once

// Archive time stamps are whole seconds since 1970-01-01 00:00 UTC, held in 32 bits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pbo {

// The file time rounded down to a whole second; times beyond the 32-bit range
// are held at its ends rather than wrapped into another century, and `clamped` (if
// given) says so: the caller warns, since the archive cannot hold the real time.
std::int32_t StampFromFileTime(std::filesystem::file_time_type time, bool* clamped = nullptr);

// The last-write time of the file at `path` as a time stamp, by the rule above;
// false (with `ec` set) when it cannot be read. Windows reads the system's own
// file time: the C library's stat there cannot tell times before 1970, which an
// archive holds as negative stamps as well as the Linux build does.
bool LastWriteStamp(const std::filesystem::path& path, std::int32_t& stamp, bool& clamped,
                    std::error_code& ec);

std::filesystem::file_time_type FileTimeFromStamp(std::int32_t stamp);

// "YYYY-MM-DD HH:MM:SS", in UTC.
std::string FormatStampUtc(std::int32_t stamp);

// A time given on the command line (--mtime), as seconds since 1970 UTC: "N" or
// "@N", whole seconds since 1970-01-01 00:00:00 UTC; or a date in UTC,
// "YYYY-MM-DD" (its midnight) or "YYYY-MM-DDTHH:MM:SS" ("T" or a space between,
// as list shows times; a trailing "Z" taken too). From 1970 to the end of 9999;
// nothing for any other text, so that a typing slip is refused, never read as
// another time.
std::optional<std::int64_t> ParseGivenTime(std::string_view text);

// SOURCE_DATE_EPOCH as reproducible builds define it: decimal digits only, whole
// seconds since 1970 UTC, up to the end of 9999; nothing for any other text.
std::optional<std::int64_t> ParseEpochSeconds(std::string_view text);

}  // namespace pbo
