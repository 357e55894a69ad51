#pragma once

// The archive's time stamp and the file system's FILETIME, converted the way the
// format has always done it: through local time and doubles, with the zone's
// standard bias applied by hand and daylight saving taken from the moment of the
// conversion, not from the file's date. The arithmetic is part of the format's
// behaviour (a whole-second time may come out one second low; a file packed and
// unpacked under different daylight-saving states moves by an hour), so it is
// kept as it is.

#include <windows.h>

#include <cstdint>
#include <optional>

namespace kvr {

// The zone's standard bias in minutes (UTC = local time + bias); the daylight
// bias is deliberately not included.
long ZoneBias();

// Days since 1970-01-01 for a UTC last-write time: local time via
// FileTimeToLocalFileTime, a day serial from 1899-12-30 with the time of day as a
// double fraction, minus 25569, plus bias / 1440.
double FileTimeToDays(const FILETIME& lastWriteUtc, long bias);

// floor(days x 86400) as a 32-bit value.
std::int32_t DaysToTimeStamp(double days);

// The last-write time an unpacked file gets for `timeStamp`, as UTC FILETIME:
// stamp / 86400 + 25569 - bias / 1440 as local standard time, cut to a DOS date
// and time (two seconds), then to UTC by the current zone rules. Empty when the
// local date falls outside the DOS years 1980 to 2107: such a file keeps the time
// it was written with.
std::optional<FILETIME> TimeStampToFileTime(std::int32_t timeStamp, long bias);

// The UTC last-write time that FileTimeToDays and DaysToTimeStamp turn into exactly
// `timeStamp` while the zone rules of this moment hold: the stamp taken as local
// standard time (bias applied by hand), half a second in so that the doubles cannot
// round it a second down, then to UTC by the current rules. A file given this time
// packs with the same stamp on any machine, in any zone, with or without daylight
// saving in effect.
FILETIME FileTimePackedAs(std::int64_t timeStamp, long bias);

}  // namespace kvr
