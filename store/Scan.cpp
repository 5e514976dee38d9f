#include "store/Scan.h"

#include "card/CardLock.h"
#include "card/Disk.h"
#include "store/RecordHeader.h"
#include "support/Text.h"

namespace zorsd {

void RunScan(const std::string& DrivePath, int32_t TotalSectors, TScanListener& Listener,
             const std::atomic<bool>& Terminated) {
    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Listener.ShowScanMessage(CardBusyText(TCardLock::Shared));
        Listener.ShowScanProgress(-1);
        Listener.ShowScanStatistics();
        return;
    }
    const THandle Handle = OpenVolume(DrivePath, GENERIC_READ);
    if (Handle == INVALID_HANDLE_VALUE) {
        const int Err = GetLastError();
        Listener.ShowScanMessage("Не удалось открыть диск для чтения...");
        if (Err != 0) Listener.ShowScanMessage("Причина: " + SystemErrorText(Err));
        Listener.ShowScanProgress(-1);
        Listener.ShowScanStatistics();
        return;
    }

    // One header sector per slot, read into the same buffer every time; slot 0
    // holds the card's file-system area and is never looked at.
    uint8_t SectorBuffer[SectorSize];
    const int32_t Count = TotalSectors / static_cast<int32_t>(RecordSlotSectors);
    for (uint32_t i = 1; i < static_cast<uint32_t>(Count) && !Terminated.load(std::memory_order_relaxed); ++i) {
        Listener.ShowScanProgress(static_cast<int32_t>(i));
        const uint32_t Lba = i * RecordSlotSectors;
        if (ReadSector(Handle, Lba, SectorBuffer, SectorSize) == 0) {
            Listener.ShowScanMessage("Не удалось прочитать сектор " + std::to_string(Lba) + " (Запись " +
                                     std::to_string(i) + ") ...");
            break;
        }
        if (IsRecordHeader(SectorBuffer)) Listener.AddRecordRow(SectorBuffer);
    }
    CloseVolume(Handle);

    Listener.ShowScanProgress(-1);
    Listener.ShowScanStatistics();
}

} // namespace zorsd
