/*
 * Tests the record filter, the sort and the parsing of typed dates against headers built with
 * MakeRecordHeader. Header builds a header from UTF-8 texts, and At turns a calendar date into the
 * device's seconds count, so each case can state its bound as a readable date. MatchesFilter is
 * checked one bound at a time, at each edge and one step past it. SortRecords is checked on five
 * rows whose keys tie on purpose. ParseDeviceTime is checked on what users type and on dates past
 * the end of the 32-bit clock.
 */
#include "store/RecordFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/builder/CardImage.h"
#include "tests/testkit/CardFixture.h"

namespace zorsd {
namespace {

// Address and console are given as UTF-8 and encoded to Windows-1251 before they are stored, so
// the filter is tested on the bytes a card holds.
TAudioRecordHeader Header(uint16_t Number, const std::string& Address, const std::string& Console, uint32_t Start,
                          uint16_t Sectors) {
    return MakeRecordHeader(Number, Sectors, Start, EncodeCp1251(Address), EncodeCp1251(Console));
}

// Hour, minute and second default to zero, so At(2016, 10, 25) is the midnight that starts that
// day.
uint32_t At(int Y, unsigned Mo, unsigned D, int H = 0, int Mi = 0, int S = 0) {
    return testkit::DeviceTimeOf(Y, Mo, D, H, Mi, S);
}

TEST(RecordFilter, TextTimeAndDurationCases) {
    // 125 sectors are 8.0 s of sound.
    const TAudioRecordHeader H = Header(7, "Диспетчер Ёлкин", "Пульт-3 Gate", At(2016, 10, 25, 14, 7, 12), 125);
    // Filter members go by position: text, from, to, shortest duration, longest duration, and
    // std::nullopt leaves a bound open. Every bound is inclusive: a from or to equal to the start
    // second keeps the record, and 8.0 s as either duration limit keeps the 8.0 s record.
    const struct {
        const char* Name;
        TRecordFilter Filter;
        bool Kept;
    } Cases[] = {
        {"empty filter", {}, true},
        {"Cyrillic in another case", {"ДИСПЕТЧЕР"}, true},
        {"Ё folds to ё", {"ёлкин"}, true},
        {"е finds Ё", {"елкин"}, true},
        {"Е finds Ё", {"ДИСПЕТЧЕР ЕЛК"}, true},
        {"Latin in another case, in the console", {"gATE"}, true},
        {"part of a word", {"ульт-3"}, true},
        {"no match", {"Охрана"}, false},
        {"from at the start second", {"", At(2016, 10, 25, 14, 7, 12)}, true},
        {"from a second later", {"", At(2016, 10, 25, 14, 7, 13)}, false},
        {"to at the start second", {"", std::nullopt, At(2016, 10, 25, 14, 7, 12)}, true},
        {"to a second earlier", {"", std::nullopt, At(2016, 10, 25, 14, 7, 11)}, false},
        {"duration at its minimum", {"", std::nullopt, std::nullopt, 8.0}, true},
        {"duration below the minimum", {"", std::nullopt, std::nullopt, 8.001}, false},
        {"duration at its maximum", {"", std::nullopt, std::nullopt, std::nullopt, 8.0}, true},
        {"duration above the maximum", {"", std::nullopt, std::nullopt, std::nullopt, 7.999}, false},
        {"all at once", {"пульт", At(2016, 1, 1), At(2016, 12, 31, 23, 59, 59), 1.0, 60.0}, true},
    };
    for (const auto& C : Cases) EXPECT_EQ(MatchesFilter(C.Filter, H), C.Kept) << C.Name;
    // And the other way: ё typed finds a text written with е.
    const TAudioRecordHeader Plain = Header(8, "Елка", "Береза", At(2016, 10, 25), 125);
    for (const char* Text : {"ёлка", "ЁЛКА", "берёза", "елка"}) EXPECT_TRUE(MatchesFilter({Text}, Plain)) << Text;
    EXPECT_FALSE(MatchesFilter({"ёлки"}, Plain));
}

// Reduces rows to their record numbers so that a whole order compares as one vector.
std::vector<int> Numbers(const std::vector<TRecordRow>& Rows) {
    std::vector<int> Out;
    for (const auto& R : Rows) Out.push_back(R.Header.RecordNumber);
    return Out;
}

TEST(RecordFilter, SortOrderPerColumnWithEqualKeysInSlotOrder) {
    // Each row pairs a slot number with a header. Keys tie on purpose: console "ПУ-1" and "пу-1",
    // start 2016-01-01 on slots 2 and 3, 300 sectors on slots 2 and 5, 10 sectors on slots 1 and
    // 3. Tied rows must come out in slot order.
    const std::vector<TRecordRow> Rows = {
        {1, Header(30, "ёж", "ПУ-2", At(2017, 1, 1), 10)},    {2, Header(4, "Борис", "пу-1", At(2016, 1, 1), 300)},
        {3, Header(12, "ежи", "ПУ-1", At(2016, 1, 1), 10)},   {4, Header(5, "Zebra", "Alpha", At(2018, 5, 5), 5)},
        {5, Header(100, "абв", "ПУ-1", At(2015, 1, 1), 300)},
    };
    // For Size descending the 300-sector tie gives 4 (slot 2) before 100 (slot 5), and the
    // 10-sector tie gives 30 (slot 1) before 12 (slot 3), so a tie is not reversed along with the
    // order.
    const struct {
        TSortKey Key;
        bool Descending;
        std::vector<int> Order;
    } Cases[] = {
        {TSortKey::Number, false, {4, 5, 12, 30, 100}},
        {TSortKey::Number, true, {100, 30, 12, 5, 4}},
        // Latin before Cyrillic; ё weighs as е, so ёж comes before ежи (ж < и).
        {TSortKey::Address, false, {5, 100, 4, 30, 12}},
        {TSortKey::Console, false, {5, 4, 12, 100, 30}}, // equal "ПУ-1"/"пу-1": slot order
        {TSortKey::Start, false, {100, 4, 12, 30, 5}},   // equal times: slot order
        {TSortKey::Start, true, {5, 30, 4, 12, 100}},    // equal keys keep slot order when reversed too
        {TSortKey::Duration, false, {5, 30, 12, 4, 100}},
        {TSortKey::Size, true, {4, 100, 30, 12, 5}},
        {TSortKey::Slot, false, {30, 4, 12, 5, 100}},
    };
    for (const auto& C : Cases) {
        // SortRecords works in place, so each case sorts its own copy that starts in slot order.
        std::vector<TRecordRow> Sorted = Rows;
        SortRecords(Sorted, C.Key, C.Descending);
        EXPECT_EQ(Numbers(Sorted), C.Order) << static_cast<int>(C.Key) << (C.Descending ? " descending" : "");
    }
}

// With the second argument true, the parts left out are filled as the end of the period: a bare
// date reaches 23:59:59 and a time without seconds reaches :59. Seconds that are typed are kept.
TEST(RecordFilter, DeviceTimesAsUsersTypeThem) {
    EXPECT_EQ(ParseDeviceTime("2016-10-25", false), At(2016, 10, 25));
    EXPECT_EQ(ParseDeviceTime("2016-10-25", true), At(2016, 10, 25, 23, 59, 59));
    EXPECT_EQ(ParseDeviceTime("2016-10-25T14:07", false), At(2016, 10, 25, 14, 7, 0));
    EXPECT_EQ(ParseDeviceTime("2016-10-25T14:07", true), At(2016, 10, 25, 14, 7, 59));
    EXPECT_EQ(ParseDeviceTime("2016-10-25 14:07:12", true), At(2016, 10, 25, 14, 7, 12));
    // Counts start at 0 on 2000-01-01. 2100-02-29 is accepted, so the device's calendar makes 2100
    // a leap year.
    EXPECT_EQ(ParseDeviceTime("2100-02-29", false), 3160857600u); // the device's calendar has it
    EXPECT_EQ(ParseDeviceTime("2000-01-01", false), 0u);
    // Rejected: an empty or partial date, a month or day out of range, a year before 2000, an hour
    // of 24, trailing text or a zone, another date order, a five-digit year, and 2137-02-29, which
    // is not a fourth year.
    for (const char* Bad : {"", "2016", "2016-13-01", "2016-02-30", "2017-02-29", "1999-12-31", "2016-10-25T24:00",
                            "2016-10-25x", "25.10.2016", "2016-10-25T14:07:12Z", "12016-01-01", "2137-02-29"})
        EXPECT_FALSE(ParseDeviceTime(Bad, false)) << Bad;
}

// The device clock ends at 2136-02-06 06:28:15 (the last second a 32-bit
// count holds). Its last day and the dates past it are bounds all the same:
// "to" keeps every recording, "from" none.
TEST(RecordFilter, BoundsAtAndPastTheClocksEnd) {
    // The clock's last second parses to exactly UINT32_MAX.
    EXPECT_EQ(ParseDeviceTime("2136-02-06T06:28:15", false), uint64_t{UINT32_MAX});
    // The end of that last day lies 86399 − 23295 = 63104 s beyond UINT32_MAX. The result is wider
    // than 32 bits, so the value goes past the device's range instead of wrapping.
    EXPECT_EQ(ParseDeviceTime("2136-02-06", true),
              uint64_t{UINT32_MAX} + (23 * 3600 + 59 * 60 + 59) - (6 * 3600 + 28 * 60 + 15));
    // 35 cycles of 4 × 365 + 1 = 1461 days lead from 2000 to 2140, with every fourth year a leap
    // year.
    EXPECT_EQ(ParseDeviceTime("2140-01-01", false), uint64_t{35 * 1461} * 86400); // whole four-year cycles
    const TAudioRecordHeader Last = Header(1, "A", "B", UINT32_MAX, 10);
    const TAudioRecordHeader Early = Header(2, "A", "B", At(2016, 10, 25), 10);
    // A to-bound at or past the clock's end still parses, and every start time, including
    // UINT32_MAX, falls under it.
    for (const char* To : {"2136-02-06", "2136-12-31", "2999-12-31"}) {
        const TRecordFilter Filter{"", std::nullopt, ParseDeviceTime(To, true)};
        ASSERT_TRUE(Filter.To) << To;
        EXPECT_TRUE(MatchesFilter(Filter, Last)) << To;
        EXPECT_TRUE(MatchesFilter(Filter, Early)) << To;
    }
    // A from-bound after the clock's end keeps nothing, not even a recording that starts at
    // UINT32_MAX.
    for (const char* From : {"2136-02-07", "2999-01-01"}) {
        const TRecordFilter Filter{"", ParseDeviceTime(From, false)};
        ASSERT_TRUE(Filter.From) << From;
        EXPECT_FALSE(MatchesFilter(Filter, Last)) << From;
    }
}

} // namespace
} // namespace zorsd
