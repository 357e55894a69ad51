/*
 * Converts between filesystem times and the archive's 32-bit stamps of seconds since the Unix
 * epoch, going through the system clock, and prints a stamp as UTC text.
 */
#include "time_stamp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace pbo {

namespace chrono = std::chrono;

std::int32_t StampFromFileTime(std::filesystem::file_time_type time, bool* clamped) {
    const auto system = chrono::file_clock::to_sys(time);
    // Floor rather than a truncating cast, so a time half a second before 1970 becomes -1, not 0.
    const auto seconds = chrono::floor<chrono::seconds>(system).time_since_epoch().count();
    // Clamped in 64 bits; comparing held with seconds afterwards is what tells the caller it was
    // clamped.
    const auto held = std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max());
    if (clamped != nullptr)
        *clamped = held != seconds;
    return static_cast<std::int32_t>(held);
}

std::filesystem::file_time_type FileTimeFromStamp(std::int32_t stamp) {
    const chrono::sys_seconds system{chrono::seconds{stamp}};
    return chrono::file_clock::from_sys(system);
}

std::string FormatStampUtc(std::int32_t stamp) {
    const chrono::sys_seconds system{chrono::seconds{stamp}};
    const auto day = chrono::floor<chrono::days>(system);
    const chrono::year_month_day date{day};
    // The time since that day's midnight, which lies in [0, 24h) even for negative stamps because
    // day was floored.
    const chrono::hh_mm_ss clock{system - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

}  // namespace pbo
