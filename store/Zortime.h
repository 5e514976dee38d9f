// Device time: unsigned seconds since 2000-01-01 00:00:00 on the device clock,
// with every fourth year a leap year (so 2100-02-29 exists for the device).
#pragma once

#include <cstdint>
#include <string>

#include "support/Text.h"

namespace zorsd {

struct TDeviceDateTime {
    int Year = 2000, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0;
};

TDeviceDateTime DeviceTimeToDateTime(uint32_t Secs);
// The inverse, for building cards: device seconds of a date on the device's
// calendar (Year 2000..2136; a result past 4294967295 wraps, so keep inside).
uint32_t DateTimeToDeviceTime(const TDeviceDateTime& T);
// "dd/mm/yyyy hh:mm" with the user's date and time separators.
std::string FormatDateTimeShort(const TDeviceDateTime& T, const TFormatSettings& Fs);
// ISO 8601 without zone, for JSON output: "2016-10-24T14:05:09".
std::string FormatDateTimeIso(const TDeviceDateTime& T);

} // namespace zorsd
