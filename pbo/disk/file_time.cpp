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
    clamped = held != seconds;
    return static_cast<std::int32_t>(held);
}

}  // namespace

std::int32_t StampFromFileTime(std::filesystem::file_time_type time, bool* clamped) {
    const auto system = chrono::file_clock::to_sys(time);
    const auto seconds = chrono::floor<chrono::seconds>(system).time_since_epoch().count();
    bool wasClamped = false;
    const std::int32_t stamp = ClampToStamp(seconds, wasClamped);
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
    stamp = ClampToStamp(ticks / kTicksPerSecond - kSecondsFrom1601To1970, clamped);
    return true;
}

#else

bool LastWriteStamp(const std::filesystem::path& path, std::int32_t& stamp, bool& clamped,
                    std::error_code& ec) {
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
    const auto day = chrono::floor<chrono::days>(system);
    const chrono::year_month_day date{day};
    const chrono::hh_mm_ss clock{system - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

}  // namespace pbo
