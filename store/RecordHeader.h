// Card layout and the 52-byte recording header at the start of each slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/Text.h"

namespace zorsd {

inline constexpr uint32_t SectorSize = 512;
inline constexpr uint32_t RecordSlotSectors = 4688;
inline constexpr uint32_t RecordHeaderSize = 52;

// The header as it lies on the card (little-endian, no gaps). Read it from
// bytes with ParseRecordHeader; never cast a sector buffer to it.
struct TAudioRecordHeader {
    std::array<uint8_t, 11> Magic{};
    uint8_t Reserved = 0;
    uint16_t SectorCount = 0;
    uint32_t StartTime = 0;
    std::array<uint8_t, 16> Address{};
    std::array<uint8_t, 16> Console{};
    uint16_t RecordNumber = 0;
};

TAudioRecordHeader ParseRecordHeader(const uint8_t* Bytes52);
std::array<uint8_t, RecordHeaderSize> SerializeRecordHeader(const TAudioRecordHeader& H);

bool IsRecordHeader(const uint8_t* SectorBytes);
// Trailing spaces removed, cut at the first zero byte; raw Windows-1251 bytes.
std::string HeaderFieldText(const uint8_t* Field16);
// Decoded to UTF-8 for display and file names.
std::string AddressText(const TAudioRecordHeader& H);
std::string ConsoleText(const TAudioRecordHeader& H);
std::string StartTimeText(const TAudioRecordHeader& H, const TFormatSettings& Fs);
std::string DurationText(const TAudioRecordHeader& H, const TFormatSettings& Fs);
std::string SizeText(const TAudioRecordHeader& H);
std::string RecordCaption(const TAudioRecordHeader& H); // "Разговор N"

inline int32_t SlotCountOf(int32_t TotalSectors) { return TotalSectors / static_cast<int32_t>(RecordSlotSectors); }

} // namespace zorsd
