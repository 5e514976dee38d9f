// Feeds arbitrary bytes to the filters of the list and of the CLI: a typed
// date or time, a search text and a recording header. A time that is read
// comes back from its own text; a date alone spans its day; folding cases
// twice changes nothing; a piece of a recording's address always finds it;
// and the time range keeps exactly the recordings inside it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/RecordFilter.h"
#include "store/RecordHeader.h"
#include "store/Zortime.h"

using namespace zorsd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < RecordHeaderSize + 2) return 0;
    const TAudioRecordHeader H = ParseRecordHeader(Data);
    const std::string Rest(reinterpret_cast<const char*>(Data) + RecordHeaderSize, Size - RecordHeaderSize);
    const size_t Split = Rest.find('\n');
    const std::string TimeText = Rest.substr(0, Split);
    const std::string Text = Split == std::string::npos ? "" : Rest.substr(Split + 1);

    const auto Start = ParseDeviceTime(TimeText, false);
    const auto End = ParseDeviceTime(TimeText, true);
    // A text reads as both ends or as neither; times past the clock's last
    // second (2136-02-06 06:28:15) read too, as bounds that keep all or nothing.
    if (static_cast<bool>(End) != static_cast<bool>(Start)) std::abort();
    if (Start && End) {
        if (*End < *Start) std::abort();
        if (TimeText.size() == 10 && *End - *Start != 86399) std::abort(); // a whole day
        if (*Start <= UINT32_MAX) { // a time the device can hold comes back from its own text
            const std::string Back = FormatDateTimeIso(DeviceTimeToDateTime(static_cast<uint32_t>(*Start)));
            if (ParseDeviceTime(Back, false) != Start) std::abort();
        }

        TRecordFilter Range;
        Range.From = Start;
        Range.To = End;
        if (MatchesFilter(Range, H) != (H.StartTime >= *Start && H.StartTime <= *End)) std::abort();
    }

    const std::string Folded = FoldCase(Text);
    if (FoldCase(Folded) != Folded) std::abort();

    TRecordFilter ByText;
    ByText.Text = Text;
    const std::string Address = AddressText(H);
    const bool Found = MatchesFilter(ByText, H);
    if (Text.empty() && !Found) std::abort();
    // Any piece of the address, in any case, finds the recording.
    if (!Address.empty()) { // a text of its own: the whole rest would match too

        size_t From = Size % Address.size();
        while (From < Address.size() && (static_cast<unsigned char>(Address[From]) & 0xC0) == 0x80) ++From;
        ByText.Text = Address.substr(From);
        if (!MatchesFilter(ByText, H)) std::abort();
    }
    TRecordFilter Durations;
    Durations.MinDuration = RecordSeconds(H);
    Durations.MaxDuration = RecordSeconds(H);
    if (!MatchesFilter(Durations, H)) std::abort();
    return 0;
}
