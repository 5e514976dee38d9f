#include "card/SectorDump.h"

#include <cerrno>
#include <vector>

#include "card/CardLock.h"
#include "card/Disk.h"
#include "card/HexDump.h"
#include "support/Text.h"

namespace zorsd {

std::vector<std::string> DumpSectorLines(const std::string& DrivePath, uint32_t BytesPerSector, int32_t Sector) {
    std::vector<std::string> Lines;
    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Lines.push_back(CardBusyText(TCardLock::Shared));
        return Lines;
    }
    const THandle Volume = OpenVolume(DrivePath, GENERIC_READ);
    if (Volume == INVALID_HANDLE_VALUE) {
        Lines.push_back("Ошибка CreateFile: " + SystemErrorText(GetLastError()));
        return Lines;
    }
    if (BytesPerSector < 256) {
        CloseVolume(Volume);
        return Lines;
    }
    std::vector<uint8_t> Buffer(BytesPerSector, 0);
    errno = 0;
    const uint32_t Got = ReadSector(Volume, static_cast<uint32_t>(Sector), Buffer.data(), BytesPerSector);
    if (Got == 0) {
        // A read at or past the end of the volume returns nothing without an
        // error code; name it as the sector that is not there.
        const int Err = GetLastError() != 0 ? GetLastError() : ENXIO;
        Lines.push_back("Ошибка ReadSector: " + SystemErrorText(Err));
    } else {
        Lines.push_back("Sector " + std::to_string(Sector));
        // The last sector of an image cut off mid-sector: only the bytes that
        // are there, and a line that says so (no zeros made up for the rest).
        auto Dump = HexDumpLines(Buffer.data(), Got);
        Lines.insert(Lines.end(), Dump.begin(), Dump.end());
        if (Got < BytesPerSector)
            Lines.push_back("Сектор неполный: прочитано " + std::to_string(Got) + " байт из " +
                            std::to_string(BytesPerSector));
    }
    CloseVolume(Volume);
    return Lines;
}

int32_t HeaderSectorOf(int32_t RecordNumber) {
    constexpr uint32_t SlotSectors = 4688; // sectors per recording slot
    return static_cast<int32_t>(static_cast<uint32_t>(RecordNumber) * SlotSectors);
}

} // namespace zorsd
