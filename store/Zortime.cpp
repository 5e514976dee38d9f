/*
 * Converts between device seconds and calendar fields on the device's calendar, where every year
 * divisible by four from 2000 on is a leap year, and formats those fields as text. Both
 * conversions split time into four-year cycles of 1461 days with the leap year first. They look
 * months up in the cumulative day tables.
 */
#include "store/Zortime.h"

#include <algorithm>
#include <cstdio>

namespace zorsd {

namespace {

// Days before each month; the 13th entry (the year's length) ends the search.
constexpr uint32_t LeapYearDays[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr uint32_t CommonYearDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

std::string TwoDigits(int Value) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%02d", Value);
    return Buf;
}

} // namespace

TDeviceDateTime DeviceTimeToDateTime(uint32_t Secs) {
    TDeviceDateTime T;
    uint32_t Days = Secs / 86400;
    uint32_t Rest = Secs % 86400;
    T.Hour = static_cast<int>(Rest / 3600);
    T.Minute = static_cast<int>((Rest % 3600) / 60);
    T.Second = static_cast<int>(Rest % 60);

    // The device takes every fourth year from 2000 on as a leap year; the cycle
    // opens with the leap year.
    uint32_t Year = 4 * (Days / 1461);
    // The D -= 1 below removes the leap year's extra day, so the remaining days divide into
    // 365-day years. Days 366 gives D 365, then year 2001 and day 0, which is 1 January.
    uint32_t D = Days % 1461;
    const uint32_t* Table = LeapYearDays;
    if (D >= 366) {
        D -= 1;
        Year += D / 365;
        D %= 365;
        Table = CommonYearDays;
    }
    int Month = 1;
    while (Month != 12 && D >= Table[Month]) ++Month;
    T.Year = static_cast<int>(2000 + Year);
    T.Month = Month;
    // Example: day 59 of a leap year passes February's entry 31 but not 60, so month 2, day 59 -
    // 31 + 1 = 29.
    T.Day = static_cast<int>(D - Table[Month - 1] + 1);
    return T;
}

uint32_t DateTimeToDeviceTime(const TDeviceDateTime& T) {
    const uint32_t Years = static_cast<uint32_t>(T.Year - 2000);
    uint32_t Days = (Years / 4) * 1461;
    const uint32_t InCycle = Years % 4;
    if (InCycle > 0) Days += 366 + (InCycle - 1) * 365;
    const uint32_t* Table = InCycle == 0 ? LeapYearDays : CommonYearDays;
    // The month is clamped so the table index stays 0..11. Example 2016-10-25 14:07:12: 16 years
    // give 5844 days, the leap table adds 274 and the day 24, so 6142 days, which is 530,719,632
    // seconds.
    Days += Table[std::clamp(T.Month, 1, 12) - 1] + static_cast<uint32_t>(T.Day - 1);
    return Days * 86400u + static_cast<uint32_t>(T.Hour * 3600 + T.Minute * 60 + T.Second);
}

std::string FormatDateTimeShort(const TDeviceDateTime& T, const TFormatSettings& Fs) {
    char Year[16];
    std::snprintf(Year, sizeof Year, "%04d", T.Year);
    return TwoDigits(T.Day) + Fs.DateSeparator + TwoDigits(T.Month) + Fs.DateSeparator + Year + " " +
           TwoDigits(T.Hour) + Fs.TimeSeparator + TwoDigits(T.Minute);
}

std::string FormatDateTimeIso(const TDeviceDateTime& T) {
    char Buf[48];
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02dT%02d:%02d:%02d", T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second);
    return Buf;
}

} // namespace zorsd
