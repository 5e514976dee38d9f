/*
 * Writes recorder card images to files, sized in whole cylinders and sparse where nothing is
 * written. WriteCardImage first checks that every header and audio block fits. It then creates the
 * file, optionally fills the file-system area at its start, and writes each recording's header
 * sector at its slot and its audio at the slot named by its record number. MakeRecordHeader and
 * EncodeCp1251 build headers from texts for callers that fill TCardImageLayout.
 */
#include "store/builder/CardImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/builder/ImageFile.h"

namespace zorsd {

namespace {

constexpr uint64_t SectorBytes = SectorSize;

void PutU16(uint8_t* P, uint16_t V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

// Sector s of the file-system area: its number, then a pattern that differs
// from sector to sector, so a copy that shifts or drops a sector shows.
void FillFileSystemSector(uint8_t* Sector, uint32_t S) {
    for (uint32_t k = 0; k < SectorSize; ++k) Sector[k] = static_cast<uint8_t>(S * 31u + k * 7u + 0x5A);
    // The first four bytes are then overwritten with S in little-endian order, so sector 5 begins
    // 05 00 00 00.
    for (int i = 0; i < 4; ++i) Sector[i] = static_cast<uint8_t>(S >> (8 * i));
}

bool WriteFileSystemArea(TImageFile& File, const TCardImageLayout& Layout, uint64_t ImageBytes) {
    uint8_t Sector[SectorSize] = {};
    std::memcpy(Sector, "Ei62", 4);
    uint64_t AreaSectors = 1;
    // At most 127 entries of 4 bytes fit after the 4-byte marker: 4 + 127 × 4 = 512.
    const size_t Entries = std::min<size_t>(Layout.FileSystemTable.size(), 127);
    for (size_t k = 0; k < Entries; ++k) {
        PutU16(Sector + 4 + 4 * k, Layout.FileSystemTable[k].first);
        PutU16(Sector + 6 + 4 * k, Layout.FileSystemTable[k].second);
    }
    // The table ends at the first entry tagged 0 or 0xFFFF; the zero bytes
    // after the given entries supply that end when the table has none.
    for (size_t k = 0; k < Entries; ++k) {
        const uint16_t Tag = Layout.FileSystemTable[k].first;
        if (Tag == 0 || Tag == 0xFFFF) break;
        // The area is sector 0 plus the sectors of each entry up to the end tag; the default table
        // {1,20},{2,11} gives 32 sectors.
        AreaSectors += Layout.FileSystemTable[k].second;
    }
    if (!File.WriteAt(0, Sector, SectorSize)) return false;
    // Sectors beyond the image stay unwritten: a table may claim more than the
    // card holds, and the image keeps its size.
    for (uint64_t S = 1; S < AreaSectors && (S + 1) * SectorBytes <= ImageBytes; ++S) {
        // FillFileSystemSector rewrites all 512 bytes, so reusing the buffer that held sector 0
        // leaves none of its table behind.
        FillFileSystemSector(Sector, static_cast<uint32_t>(S));
        if (!File.WriteAt(S * SectorBytes, Sector, SectorSize)) return false;
    }
    return true;
}

bool MagicIsEmpty(const TAudioRecordHeader& H) {
    for (uint8_t B : H.Magic)
        if (B != 0) return false;
    return true;
}

// Longer texts are cut to 16 bytes; shorter ones are padded with spaces, which HeaderFieldText
// strips again on reading.
std::array<uint8_t, 16> PaddedField(const std::string& Bytes) {
    std::array<uint8_t, 16> Field;
    Field.fill(' ');
    std::memcpy(Field.data(), Bytes.data(), std::min<size_t>(Bytes.size(), Field.size()));
    return Field;
}

} // namespace

bool WriteCardImage(const std::string& Path, const TCardImageLayout& Layout) {
    // The default 4 cylinders give 64,260 sectors, or 32,901,120 bytes.
    const uint64_t ImageBytes = static_cast<uint64_t>(Layout.Cylinders) * SectorsPerCylinder * SectorBytes;
    // Everything must lie inside the image, so the file keeps its geometry.
    for (const TCardRecording& R : Layout.Recordings) {
        const uint64_t HeaderEnd = (static_cast<uint64_t>(R.Slot) * RecordSlotSectors + 1) * SectorBytes;
        // Audio starts one sector into the slot numbered by RecordNumber, not by Slot, so the two
        // checks may concern different slots.
        const uint64_t AudioEnd =
            (static_cast<uint64_t>(R.Header.RecordNumber) * RecordSlotSectors + 1) * SectorBytes + R.Audio.size();
        if (HeaderEnd > ImageBytes || (!R.Audio.empty() && AudioEnd > ImageBytes)) {
            errno = EINVAL;
            return false;
        }
    }

    TImageFile File;
    bool Ok = File.Create(Path, ImageBytes);
    if (Ok && Layout.WithFileSystem) Ok = WriteFileSystemArea(File, Layout, ImageBytes);

    for (const TCardRecording& R : Layout.Recordings) {
        if (!Ok) break;
        TAudioRecordHeader H = R.Header;
        // A header whose magic is all zero gets the card magic, so callers may leave it unset; any
        // other magic is written as given.
        if (MagicIsEmpty(H)) std::memcpy(H.Magic.data(), "AUDIORECORD", 11);
        uint8_t Sector[SectorSize] = {};
        const auto Bytes = SerializeRecordHeader(H);
        std::memcpy(Sector, Bytes.data(), Bytes.size());
        Ok = File.WriteAt(static_cast<uint64_t>(R.Slot) * RecordSlotSectors * SectorBytes, Sector, SectorSize);
        if (Ok && !R.Audio.empty())
            Ok = File.WriteAt((static_cast<uint64_t>(H.RecordNumber) * RecordSlotSectors + 1) * SectorBytes,
                              R.Audio.data(), R.Audio.size());
    }

    // The errno of a failed write is kept across Close; a failing Close decides the result, with
    // its own errno, only when everything else succeeded.
    const int SavedErrno = errno;
    if (!File.Close() && Ok) return false;
    errno = SavedErrno;
    return Ok;
}

TAudioRecordHeader MakeRecordHeader(uint16_t RecordNumber, uint16_t SectorCount, uint32_t StartTime,
                                    const std::string& AddressCp1251, const std::string& ConsoleCp1251) {
    TAudioRecordHeader H;
    std::memcpy(H.Magic.data(), "AUDIORECORD", 11);
    H.SectorCount = SectorCount;
    H.StartTime = StartTime;
    H.Address = PaddedField(AddressCp1251);
    H.Console = PaddedField(ConsoleCp1251);
    H.RecordNumber = RecordNumber;
    return H;
}

std::string EncodeCp1251(const std::string& Utf8) {
    std::string Out;
    for (size_t i = 0; i < Utf8.size();) {
        const auto B = static_cast<uint8_t>(Utf8[i]);
        uint32_t Cp = 0;
        size_t Len = 1;
        if (B < 0x80) {
            Cp = B;
        } else if ((B & 0xE0) == 0xC0 && i + 1 < Utf8.size()) {
            // The lead byte's pattern gives the length. A lone continuation byte, a four-byte
            // lead, or a sequence cut off at the end gives '?' and advances one byte, so each byte
            // of a four-byte character becomes its own '?'.
            Cp = ((B & 0x1Fu) << 6) | (static_cast<uint8_t>(Utf8[i + 1]) & 0x3Fu);
            Len = 2;
        } else if ((B & 0xF0) == 0xE0 && i + 2 < Utf8.size()) {
            Cp = ((B & 0x0Fu) << 12) | ((static_cast<uint8_t>(Utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(Utf8[i + 2]) & 0x3Fu);
            Len = 3;
        } else {
            Cp = '?';
        }
        i += Len;
        if (Cp < 0x80)
            Out += static_cast<char>(Cp);
        else if (Cp >= 0x0410 && Cp <= 0x044F)
            Out += static_cast<char>(0xC0 + (Cp - 0x0410));
        else if (Cp == 0x0401)
            Out += static_cast<char>(0xA8); // Ё
        else if (Cp == 0x0451)
            Out += static_cast<char>(0xB8); // ё
        else if (Cp == 0x2116)
            Out += static_cast<char>(0xB9); // №
        else
            Out += '?';
    }
    return Out;
}

} // namespace zorsd
