/*
 * Converts between file times and the archive's signed 32-bit time stamps, which count seconds
 * from 1970 in local time plus the zone's standard bias. Dates pass through day serials counted
 * from 1899-12-30, computed with integer civil-calendar arithmetic in both directions. The way
 * back to a file time goes through DOS date and time fields, so it is limited to the years 1980 to
 * 2107 and to two-second steps.
 */
#include "win/time_stamps.h"

#include <cmath>

namespace kvr {

namespace {

constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 counted from 1899-12-30
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinutesPerDay = 1440.0;
constexpr double kMillisecondsPerDay = 86400000.0;
constexpr std::int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// Days from 1899-12-30 to the start of the given date (proleptic Gregorian).
std::int64_t DaySerial(int year, int month, int day) {
    // Days from civil, shifted to start the year in March.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysFrom1970 = era * 146097 + dayOfEra - 719468;
    return daysFrom1970 + static_cast<std::int64_t>(kUnixEpochSerial);
}

struct CivilDate {
    int year, month, day;
};

CivilDate DateFromSerial(std::int64_t serial) {
    // This is the inverse of DaySerial: the serial is first moved to days from 0000-03-01.
    std::int64_t z = serial - static_cast<std::int64_t>(kUnixEpochSerial) + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
    return {year, month, day};
}

}  // namespace

long ZoneBias() {
    TIME_ZONE_INFORMATION zone;
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return zone.Bias;
}

double FileTimeToDays(const FILETIME& lastWriteUtc, long bias) {
    FILETIME local;
    SYSTEMTIME parts;
    // A time that cannot be converted yields 0.0, which is 1970-01-01 once it becomes a time
    // stamp.
    if (!FileTimeToLocalFileTime(&lastWriteUtc, &local) || !FileTimeToSystemTime(&local, &parts))
        return 0.0;
    const double timeOfDay =
        static_cast<double>(((parts.wHour * 60 + parts.wMinute) * 60 + parts.wSecond) * 1000 +
                            parts.wMilliseconds) /
        kMillisecondsPerDay;
    const double serial =
        static_cast<double>(DaySerial(parts.wYear, parts.wMonth, parts.wDay)) + timeOfDay;
    // Bias minutes become a fraction of a day. For example, a bias of -60 (UTC+1) subtracts
    // 60/1440 of a day.
    return serial - kUnixEpochSerial + static_cast<double>(bias) / kMinutesPerDay;
}

std::int32_t DaysToTimeStamp(double days) {
    // Flooring keeps times before 1970 in the right second. For example, -0.5 seconds becomes -1,
    // not 0.
    return static_cast<std::int32_t>(std::floor(days * kSecondsPerDay));
}

std::optional<FILETIME> TimeStampToFileTime(std::int32_t timeStamp, long bias) {
    const double days = static_cast<double>(timeStamp) / kSecondsPerDay + kUnixEpochSerial -
                        static_cast<double>(bias) / kMinutesPerDay;
    // Whole days and the time of day, milliseconds rounded; a fraction that rounds up
    // to a full day belongs to the next one.
    std::int64_t whole = static_cast<std::int64_t>(std::floor(days));
    std::int64_t milliseconds =
        std::llround((days - static_cast<double>(whole)) * kMillisecondsPerDay);
    if (milliseconds >= static_cast<std::int64_t>(kMillisecondsPerDay)) {
        ++whole;
        milliseconds -= static_cast<std::int64_t>(kMillisecondsPerDay);
    }
    const CivilDate date = DateFromSerial(whole);
    // The DOS date keeps the year in 7 bits counted from 1980, so 2107 is the last year it can
    // hold.
    if (date.year < 1980 || date.year > 2107)
        return std::nullopt;

    const int seconds = static_cast<int>(milliseconds / 1000);
    const WORD dosDate = static_cast<WORD>((date.year - 1980) << 9 | date.month << 5 | date.day);
    // DOS time stores seconds halved, so an odd second is rounded down. For example, 13:05:07 is
    // stored as 13:05:06.
    const WORD dosTime =
        static_cast<WORD>((seconds / 3600) << 11 | (seconds / 60 % 60) << 5 | (seconds % 60) / 2);
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(dosDate, dosTime, &local))
        return std::nullopt;
    if (!LocalFileTimeToFileTime(&local, &utc))
        return std::nullopt;
    return utc;
}

FILETIME FileTimePackedAs(std::int64_t timeStamp, long bias) {
    // The timestamp is shifted to ticks from 1601 in local time. Half a second is added, so the
    // result falls in the middle of the stamped second.
    const auto localTicks = static_cast<std::uint64_t>(
        (timeStamp + kSecondsFrom1601To1970 - std::int64_t{bias} * 60) * kTicksPerSecond +
        kTicksPerSecond / 2);
    const FILETIME local{static_cast<DWORD>(localTicks), static_cast<DWORD>(localTicks >> 32)};
    FILETIME utc;
    // When the local-to-UTC conversion fails, the local value is returned unchanged.
    if (!LocalFileTimeToFileTime(&local, &utc))
        return local;
    return utc;
}

}  // namespace kvr
