// Finding a call among many: which recordings a filter keeps (text in the
// address or console, a start time range, a duration range) and the order of
// a sorted list. The window's proxy model and the CLI use the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/RecordHeader.h"

namespace zorsd {

// A recording found by the scan, with the slot its header sits in.
struct TRecordRow {
    int32_t Slot = 0;
    TAudioRecordHeader Header;
};

struct TRecordFilter {
    std::string Text;                  // UTF-8; matches the address or the console, any case, ё as е
    std::optional<uint64_t> From, To;  // device time, both ends included; may lie past the clock's end
    std::optional<double> MinDuration; // seconds, both ends included
    std::optional<double> MaxDuration;
    bool IsEmpty() const { return Text.empty() && !From && !To && !MinDuration && !MaxDuration; }
};

// Seconds of sound in a recording: 512 samples a sector, 8000 a second.
inline double RecordSeconds(const TAudioRecordHeader& H) { return H.SectorCount * 64 / 1000.0; }

bool MatchesFilter(const TRecordFilter& Filter, const TAudioRecordHeader& H);

// Lower case for Latin and for the Cyrillic letters of Windows-1251, so that
// "ДИСПЕТЧЕР" finds "Диспетчер"; other characters stay as they are.
std::string FoldCase(const std::string& Utf8);

// The columns a list can be sorted by. Captions sort by record number, times
// by device time, durations and sizes by sector count, texts in Russian
// alphabetical order (case ignored, ё beside е).
enum class TSortKey { Slot, Number, Address, Console, Start, Duration, Size };

// <0, 0 or >0, like strcmp; equal keys compare equal (a stable sort then
// keeps the slot order).
int CompareRecords(const TAudioRecordHeader& A, const TAudioRecordHeader& B, TSortKey Key);
void SortRecords(std::vector<TRecordRow>& Rows, TSortKey Key, bool Descending);

// Reading filter values as a user types them: "2016-10-25" or
// "2016-10-25T14:07[:12]" (a blank may stand for the T) on the device clock.
// A date alone means its first second, or with EndOfDay its last. Dates past
// the device clock's end (early in 2136) are read too: as a bound they keep
// every recording (To) or none (From).
std::optional<uint64_t> ParseDeviceTime(const std::string& Text, bool EndOfDay);

} // namespace zorsd
