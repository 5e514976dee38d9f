/*
 * Checks the conversion between device seconds and calendar fields, starting from 2000-01-01
 * 00:00:00, and the two text formats. The device calendar treats every year divisible by four as a
 * leap year, including 2100. The full uint32 range ends at 2136-02-06 06:28:15. The tests cover
 * known instants, every day across the range, the reverse conversion and separators.
 */
#include <gtest/gtest.h>

#include "store/Zortime.h"

using namespace zorsd;

namespace {

struct TTimeCase {
    uint32_t Secs;
    TDeviceDateTime Expected;
};

// Comparing ISO strings makes a failure print readable dates.
std::string Show(const TDeviceDateTime& T) { return FormatDateTimeIso(T); }

} // namespace

TEST(DeviceTime, ConvertsKnownInstants) {
    const TTimeCase Cases[] = {
        {0, {2000, 1, 1, 0, 0, 0}},
        {86399, {2000, 1, 1, 23, 59, 59}},
        {59 * 86400, {2000, 2, 29, 0, 0, 0}}, // day 59 of a leap year
        {60 * 86400, {2000, 3, 1, 0, 0, 0}},
        {31622399, {2000, 12, 31, 23, 59, 59}}, // 2000 has 366 days
        {31622400, {2001, 1, 1, 0, 0, 0}},
        {31622400 + 59 * 86400, {2001, 3, 1, 0, 0, 0}}, // day 59 of a common year
        {31622400 + 58 * 86400 + 86399, {2001, 2, 28, 23, 59, 59}},
        {126230399, {2003, 12, 31, 23, 59, 59}},
        {126230400, {2004, 1, 1, 0, 0, 0}},
        {530719620, {2016, 10, 25, 14, 7, 0}},
        {3160857599u, {2100, 2, 28, 23, 59, 59}},
        {3160857600u, {2100, 2, 29, 0, 0, 0}}, // the device's leap day the calendar lacks
        {3160944000u, {2100, 3, 1, 0, 0, 0}},
        {4294967295u, {2136, 2, 6, 6, 28, 15}},
    };
    for (const auto& C : Cases) {
        const TDeviceDateTime T = DeviceTimeToDateTime(C.Secs);
        EXPECT_EQ(Show(T), Show(C.Expected)) << "device time " << C.Secs;
    }
}

// Walks every device day from 2000 to 2136: each is the day after the one
// before, and February has 29 days exactly in the years divisible by four.
TEST(DeviceTime, DaysFollowEachOtherOverTheWholeRange) {
    const int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    TDeviceDateTime Prev = DeviceTimeToDateTime(0);
    // 4294967295 / 86400 = 49710, and 49710 × 86400 + 3723 = 4294947723, which still fits in
    // uint32.
    const uint32_t LastDay = 4294967295u / 86400;
    for (uint32_t Day = 1; Day <= LastDay; ++Day) {
        // 3723 s is 01:02:03, which must survive every day.
        const TDeviceDateTime T = DeviceTimeToDateTime(Day * 86400u + 3723);
        ASSERT_EQ(T.Hour * 3600 + T.Minute * 60 + T.Second, 3723);
        int Length = MonthDays[Prev.Month - 1];
        // Divisible by four is the whole rule here, unlike the Gregorian calendar.
        if (Prev.Month == 2 && Prev.Year % 4 == 0) Length = 29;
        TDeviceDateTime Next = Prev;
        if (++Next.Day > Length) {
            Next.Day = 1;
            if (++Next.Month > 12) {
                Next.Month = 1;
                ++Next.Year;
            }
        }
        // Only the date fields are compared; the time fields are left zero on both sides.
        ASSERT_EQ(Show({T.Year, T.Month, T.Day}), Show({Next.Year, Next.Month, Next.Day})) << "device day " << Day;
        Prev = T;
    }
}

TEST(DeviceTime, DateTimeToDeviceTimeInvertsTheConversion) {
    // The counter is 64-bit so the final addition past 2^32 − 1 ends the loop instead of wrapping.
    for (uint64_t Secs = 0; Secs <= 4294967295u; Secs += 7919 * 977) { // steps that hit every hour and weekday
        const auto S = static_cast<uint32_t>(Secs);
        ASSERT_EQ(DateTimeToDeviceTime(DeviceTimeToDateTime(S)), S);
    }
    EXPECT_EQ(DateTimeToDeviceTime({2100, 2, 29, 0, 0, 0}), 3160857600u);
    EXPECT_EQ(DateTimeToDeviceTime({2136, 2, 6, 6, 28, 15}), 4294967295u);
}

TEST(DeviceTime, ShortFormatUsesTheUsersSeparators) {
    const TDeviceDateTime T{2016, 10, 5, 4, 7, 59};
    TFormatSettings Russian;
    Russian.DateSeparator = ".";
    Russian.TimeSeparator = ":";
    // Day and month are zero-padded, the hour is two digits, and seconds are dropped.
    EXPECT_EQ(FormatDateTimeShort(T, Russian), "05.10.2016 04:07");
    TFormatSettings Other;
    Other.DateSeparator = "/";
    Other.TimeSeparator = ".";
    EXPECT_EQ(FormatDateTimeShort(T, Other), "05/10/2016 04.07");
    EXPECT_EQ(FormatDateTimeShort(DeviceTimeToDateTime(3160857600u), Russian), "29.02.2100 00:00");
}

TEST(DeviceTime, IsoFormatForMachineReaders) {
    EXPECT_EQ(FormatDateTimeIso({2016, 10, 24, 14, 5, 9}), "2016-10-24T14:05:09");
    EXPECT_EQ(FormatDateTimeIso(DeviceTimeToDateTime(0)), "2000-01-01T00:00:00");
}
