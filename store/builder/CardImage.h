// Card images: sparse files laid out like a recorder's card (whole 16065-sector
// cylinders, a file-system area in slot 0, recordings in their slots). Used by
// the tests' fixtures and by `zorsd-cli demo`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/RecordHeader.h"

namespace zorsd {

inline constexpr uint32_t SectorsPerCylinder = 255 * 63; // 16065

struct TCardRecording {
    uint32_t Slot = 1;          // where the header sector is written
    TAudioRecordHeader Header;  // Magic is filled in when left empty
    std::vector<uint8_t> Audio; // companded bytes, written from Header.RecordNumber*4688+1
};

struct TCardImageLayout {
    uint32_t Cylinders = 4;     // image size = Cylinders * 16065 * 512 bytes
    bool WithFileSystem = true; // sector 0 with "Ei62" and a table
    std::vector<std::pair<uint16_t, uint16_t>> FileSystemTable{{1, 20}, {2, 11}}; // (Tag, Sectors)
    std::vector<TCardRecording> Recordings;
};

// Writes the image (sparse where nothing is written); false with errno on failure,
// EINVAL when a header or audio would lie past the end of the image.
bool WriteCardImage(const std::string& Path, const TCardImageLayout& Layout);

// Header helper: Address/Console given as Windows-1251 bytes, padded with spaces.
TAudioRecordHeader MakeRecordHeader(uint16_t RecordNumber, uint16_t SectorCount, uint32_t StartTime,
                                    const std::string& AddressCp1251, const std::string& ConsoleCp1251);

// UTF-8 to Windows-1251 bytes for card texts: ASCII and Cyrillic (with Ё, ё
// and №); anything else becomes '?'.
std::string EncodeCp1251(const std::string& Utf8);

} // namespace zorsd
