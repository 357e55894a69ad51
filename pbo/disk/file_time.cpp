/*
 * Converts between file times and 32-bit archive stamps, formats a stamp as a UTC date and time,
 * and parses the times a user gives. Stamps are floored to whole seconds and held in the int32
 * range by ClampToStamp, which reports whether it had to. Given times are read strictly by
 * TakeNumber and TakeChar, which consume the front of a string_view. They are accepted only from
 * 1970 up to kLatestGivenTime.
 */
#include "disk/file_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#ifdef _WIN32
#include <windows.h>

#include "disk/system_path.h"
#endif

namespace pbo {

namespace chrono = std::chrono;

namespace {

std::int32_t ClampToStamp(std::int64_t seconds, bool& clamped) {
    const auto held = std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max());
    // For example, 3000000000 is held at 2147483647 and `clamped` is set, while a value within
    // range comes back unchanged.
    clamped = held != seconds;
    return static_cast<std::int32_t>(held);
}

}  // namespace

std::int32_t StampFromFileTime(std::filesystem::file_time_type time, bool* clamped) {
    const auto system = chrono::file_clock::to_sys(time);
    // floor rounds toward earlier times, so a time half a second before 1970 gives -1, not 0.
    const auto seconds = chrono::floor<chrono::seconds>(system).time_since_epoch().count();
    bool wasClamped = false;
    const std::int32_t stamp = ClampToStamp(seconds, wasClamped);
    // A null `clamped` means the caller wants no report.
    if (clamped != nullptr)
        *clamped = wasClamped;
    return stamp;
}

#ifdef _WIN32

bool LastWriteStamp(const std::filesystem::path& path, std::int32_t& stamp, bool& clamped,
                    std::error_code& ec) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        ec.assign(static_cast<int>(GetLastError()), std::system_category());
        return false;
    }
    ec.clear();
    // 100-ns intervals since 1601-01-01, read as signed: floor to whole seconds.
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // For example, 116444736000000000 ticks is 11644473600 seconds, which the offset turns into
    // stamp 0.
    stamp = ClampToStamp(ticks / kTicksPerSecond - kSecondsFrom1601To1970, clamped);
    return true;
}

#else

bool LastWriteStamp(const std::filesystem::path& path, std::int32_t& stamp, bool& clamped,
                    std::error_code& ec) {
    // On Linux the standard library's time is read, then converted and clamped by
    // StampFromFileTime.
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return false;
    stamp = StampFromFileTime(time, &clamped);
    return true;
}

#endif

std::filesystem::file_time_type FileTimeFromStamp(std::int32_t stamp) {
    const chrono::sys_seconds system{chrono::seconds{stamp}};
    return chrono::file_clock::from_sys(system);
}

std::string FormatStampUtc(std::int32_t stamp) {
    const chrono::sys_seconds system{chrono::seconds{stamp}};
    // Flooring to days, not truncating, keeps a negative stamp's time of day in the range 0 to 23
    // hours: stamp -1 falls on the day before day 0, at 23:59:59.
    const auto day = chrono::floor<chrono::days>(system);
    const chrono::year_month_day date{day};
    const chrono::hh_mm_ss clock{system - day};
    // 32 bytes hold the 19 characters of the format and its terminator with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

namespace {

constexpr std::int64_t kLatestGivenTime = 253402300799;  // 9999-12-31 23:59:59 UTC

// Exactly `digits` decimal digits at the front of `text`, taken off it.
std::optional<int> TakeNumber(std::string_view& text, std::size_t digits) {
    // A text that is too short, or has a non-digit among its first `digits` characters, fails and
    // leaves `text` as it was.
    if (text.size() < digits)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

std::optional<std::int64_t> ParseUtcDate(std::string_view text) {
    const auto year = TakeNumber(text, 4);
    const bool dash1 = TakeChar(text, '-');
    const auto month = TakeNumber(text, 2);
    const bool dash2 = TakeChar(text, '-');
    const auto day = TakeNumber(text, 2);
    // Years before 1970 are refused here. Four digits cap the year at 9999, so the upper end needs
    // no test.
    if (!year || !dash1 || !month || !dash2 || !day || *year < 1970)
        return std::nullopt;
    const chrono::year_month_day date{chrono::year{*year}, chrono::month{unsigned(*month)},
                                      chrono::day{unsigned(*day)}};
    // ok() refuses a day the month lacks, such as day 30 of month 02, and a month of 00 or 13.
    if (!date.ok())
        return std::nullopt;
    std::int64_t seconds = 0;
    // Without a "T" or a space, the date stands for its midnight and `seconds` stays 0.
    if (TakeChar(text, 'T') || TakeChar(text, ' ')) {
        const auto hours = TakeNumber(text, 2);
        const bool colon1 = TakeChar(text, ':');
        const auto minutes = TakeNumber(text, 2);
        const bool colon2 = TakeChar(text, ':');
        const auto secs = TakeNumber(text, 2);
        // Hours above 23 and minutes or seconds above 59 are refused, so a leap second of 60 is
        // too.
        if (!hours || !colon1 || !minutes || !colon2 || !secs || *hours > 23 || *minutes > 59 ||
            *secs > 59)
            return std::nullopt;
        seconds = *hours * 3600 + *minutes * 60 + *secs;
    }
    // One trailing "Z" is optional; anything left after it refuses the whole text.
    TakeChar(text, 'Z');
    if (!text.empty())
        return std::nullopt;
    // Days since 1970 times 86400, plus the time of day. For example, day 1 at 00:00:01 gives 1 *
    // 86400 + 1 = 86401.
    return chrono::sys_days{date}.time_since_epoch().count() * std::int64_t{86400} + seconds;
}

}  // namespace

std::optional<std::int64_t> ParseEpochSeconds(std::string_view text) {
    // More than 12 digits is refused before the loop, so `value`, at most 999999999999, never
    // overflows int64; the bound below then narrows it to kLatestGivenTime.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kLatestGivenTime)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseGivenTime(std::string_view text) {
    // "@" forces the epoch reading. Otherwise any dash makes the text a date, and all else is read
    // as digits. A negative number such as "-5" contains a dash, so it fails as a date.
    if (TakeChar(text, '@'))
        return ParseEpochSeconds(text);
    if (text.find('-') != std::string_view::npos)
        return ParseUtcDate(text);
    return ParseEpochSeconds(text);
}

}  // namespace pbo
