/*
 * Converts the 52-byte recording header between card bytes and TAudioRecordHeader field by field,
 * recognises a header sector by its magic, and turns header fields into display text.
 * ParseRecordHeader and SerializeRecordHeader use the same offsets and little-endian helpers, so
 * serializing a parsed header gives back the same 52 bytes. The text helpers work on a parsed
 * header and pass its raw Windows-1251 bytes through DecodeCp1251.
 */
#include "store/RecordHeader.h"

#include <cstring>

#include "store/Zortime.h"

namespace zorsd {

namespace {

constexpr char HeaderMagic[] = "AUDIORECORD"; // 11 bytes, no terminator on the card

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint16_t GetU16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

uint32_t GetU32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

void PutU16(uint8_t* P, uint16_t V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

void PutU32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = static_cast<uint8_t>(V >> (8 * i));
}

// Field offsets inside the 52-byte header.
constexpr size_t OffMagic = 0, OffReserved = 11, OffSectorCount = 12, OffStartTime = 14, OffAddress = 18,
                 OffConsole = 34, OffRecordNumber = 50;

} // namespace

TAudioRecordHeader ParseRecordHeader(const uint8_t* Bytes52) {
    TAudioRecordHeader H;
    // Each field is copied at its fixed offset rather than by casting the buffer, so struct
    // padding and host byte order never matter.
    std::memcpy(H.Magic.data(), Bytes52 + OffMagic, H.Magic.size());
    H.Reserved = Bytes52[OffReserved];
    H.SectorCount = GetU16(Bytes52 + OffSectorCount);
    H.StartTime = GetU32(Bytes52 + OffStartTime);
    std::memcpy(H.Address.data(), Bytes52 + OffAddress, H.Address.size());
    std::memcpy(H.Console.data(), Bytes52 + OffConsole, H.Console.size());
    H.RecordNumber = GetU16(Bytes52 + OffRecordNumber);
    return H;
}

std::array<uint8_t, RecordHeaderSize> SerializeRecordHeader(const TAudioRecordHeader& H) {
    std::array<uint8_t, RecordHeaderSize> B{};
    std::memcpy(B.data() + OffMagic, H.Magic.data(), H.Magic.size());
    B[OffReserved] = H.Reserved;
    PutU16(B.data() + OffSectorCount, H.SectorCount);
    PutU32(B.data() + OffStartTime, H.StartTime);
    std::memcpy(B.data() + OffAddress, H.Address.data(), H.Address.size());
    std::memcpy(B.data() + OffConsole, H.Console.data(), H.Console.size());
    PutU16(B.data() + OffRecordNumber, H.RecordNumber);
    return B;
}

// Only the first 11 bytes are compared; the byte at offset 11 and the rest of the sector may hold
// anything.
bool IsRecordHeader(const uint8_t* SectorBytes) { return std::memcmp(SectorBytes, HeaderMagic, 11) == 0; }

std::string HeaderFieldText(const uint8_t* Field16) {
    // Only the spaces at the very end of the field go; the text then ends at
    // the first zero byte, so spaces before a zero byte stay.
    char Buf[17];
    std::memcpy(Buf, Field16, 16);
    Buf[16] = '\0';
    // Example: "AB", two spaces, a zero byte and eleven spaces give "AB  ", keeping both inner
    // spaces; a field of only spaces gives an empty string.
    for (int p = 15; p >= 0 && Buf[p] == ' '; --p) Buf[p] = '\0';
    return std::string(Buf, std::strlen(Buf));
}

std::string AddressText(const TAudioRecordHeader& H) { return DecodeCp1251(HeaderFieldText(H.Address.data())); }

std::string ConsoleText(const TAudioRecordHeader& H) { return DecodeCp1251(HeaderFieldText(H.Console.data())); }

std::string StartTimeText(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    return FormatDateTimeShort(DeviceTimeToDateTime(H.StartTime), Fs);
}

std::string DurationText(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    // 512 samples a sector at 0.000125 s each is 0.064 s a sector, so 100 sectors give 6.4 before
    // the " сек" suffix.
    return FormatFixed1(H.SectorCount * 512.0 * 0.000125, Fs) + " сек";
}

std::string SizeText(const TAudioRecordHeader& H) {
    // Twice the sector count, shown as quotient and remainder of 1024.
    const int V = 2 * static_cast<int>(H.SectorCount);
    // Example: 600 sectors give V 1200, shown as "1 176 кБ"; 300 sectors give "600 кБ".
    if (V / 1024 != 0) return std::to_string(V / 1024) + " " + std::to_string(V % 1024) + " кБ";
    return std::to_string(V) + " кБ";
}

std::string RecordCaption(const TAudioRecordHeader& H) { return "Разговор " + std::to_string(H.RecordNumber); }

} // namespace zorsd
