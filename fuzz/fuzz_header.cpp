// Feeds arbitrary bytes to everything that reads a card sector: the recording
// header and its texts, the device time, and the file-system table of sector 0.
// The first 512 bytes are the sector (padded with zeros), the rest picks the
// format settings, so separators of several bytes are tried too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/FsImage.h"
#include "store/RecordHeader.h"
#include "store/Zortime.h"
#include "support/Text.h"

using namespace zorsd;

namespace {

bool IsUtf8(const std::string& Text) {
    for (size_t i = 0; i < Text.size();) {
        const auto c = static_cast<unsigned char>(Text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > Text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

void Check(bool Condition) {
    if (!Condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    uint8_t Sector[SectorSize] = {};
    std::memcpy(Sector, Data, Size < SectorSize ? Size : SectorSize);

    TFormatSettings Fs;
    if (Size > SectorSize) {
        const std::string Rest(reinterpret_cast<const char*>(Data) + SectorSize, Size - SectorSize);
        const size_t Cut = Rest.size() / 2;
        Fs.DecimalSeparator = DecodeCp1251(Rest.substr(0, Cut));
        Fs.DateSeparator = DecodeCp1251(Rest.substr(Cut));
        Fs.TimeSeparator = Fs.DecimalSeparator;
    }

    IsRecordHeader(Sector);
    const TAudioRecordHeader H = ParseRecordHeader(Sector);
    // The header must come back byte for byte from its parsed form.
    const auto Bytes = SerializeRecordHeader(H);
    Check(std::memcmp(Bytes.data(), Sector, RecordHeaderSize) == 0);

    Check(HeaderFieldText(H.Address.data()).size() <= 16);
    Check(IsUtf8(AddressText(H)) && IsUtf8(ConsoleText(H)));
    StartTimeText(H, Fs);
    DurationText(H, Fs);
    SizeText(H);
    RecordCaption(H);

    const TDeviceDateTime T = DeviceTimeToDateTime(H.StartTime);
    Check(T.Month >= 1 && T.Month <= 12 && T.Day >= 1 && T.Day <= 31);
    Check(T.Hour < 24 && T.Minute < 60 && T.Second < 60);
    Check(DateTimeToDeviceTime(T) == H.StartTime);
    FormatDateTimeShort(T, Fs);
    FormatDateTimeIso(T);

    HasFileSystemSignature(Sector);
    Check(FileSystemAreaSectors(Sector) >= 1);

    // The same bytes as a double for the one-decimal format.
    double Value = 0;
    std::memcpy(&Value, Sector + 4, sizeof Value);
    const std::string Fixed = FormatFixed1(Value, Fs);
    Check(!Fixed.empty());
    return 0;
}
