/*
 * Implements the card scan and the text describing an unfinished one. RunScan takes a shared card
 * lock, opens the volume and reads the first sector of each slot from 1 upward. Every sector that
 * starts with the header magic goes to the listener. It then records in a TScanEnd where and why
 * it stopped, and Finish reports that end to the listener in a fixed order. MissingSlots and
 * MissingText turn that TScanEnd into log text.
 */
#include "store/Scan.h"

#include "card/CardLock.h"
#include "card/Disk.h"
#include "store/RecordHeader.h"
#include "support/Text.h"

namespace zorsd {

std::string TScanEnd::MissingSlots() const {
    if (Whole()) return {};
    // NextSlot below 1 is raised to 1 because slot 0 is never scanned. Example: NextSlot 12 with
    // SlotCount 41 gives "12–40"; NextSlot 40 gives just "40".
    const int32_t First = NextSlot < 1 ? 1 : NextSlot;
    return First >= SlotCount - 1 ? std::to_string(First) : std::to_string(First) + "–" + std::to_string(SlotCount - 1);
}

std::string TScanEnd::MissingText() const {
    if (Whole()) return {};
    const std::string Slots = MissingSlots();
    // The en dash tells a range from a single slot and so picks the plural or singular wording.
    const std::string Said = Slots.find("–") == std::string::npos ? "слот " + Slots + " не просмотрен"
                                                                  : "слоты " + Slots + " не просмотрены";
    return Reason.empty() ? Said : Said + ": " + Reason;
}

namespace {

// Ends the scan as designed (progress off, then the statistics), after
// telling the listener how it ended.
TScanEnd Finish(TScanListener& Listener, TScanEnd End) {
    Listener.ShowScanProgress(-1);
    Listener.ShowScanEnd(End);
    Listener.ShowScanStatistics();
    return End;
}

} // namespace

TScanEnd RunScan(const std::string& DrivePath, int32_t TotalSectors, TScanListener& Listener,
                 const std::atomic<bool>& Terminated) {
    const int32_t Count = TotalSectors / static_cast<int32_t>(RecordSlotSectors);
    TScanEnd End;
    End.SlotCount = Count;
    // Starting at slot 1 means a scan that ends before reading anything reports every slot from 1
    // on as not examined.
    End.NextSlot = Count > 1 ? 1 : Count;

    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        End.Outcome = TScanOutcome::CardBusy;
        End.Reason = CardBusyText(TCardLock::Shared);
        Listener.ShowScanMessage(End.Reason);
        return Finish(Listener, End);
    }
    const THandle Handle = OpenVolume(DrivePath, GENERIC_READ);
    if (Handle == INVALID_HANDLE_VALUE) {
        // Taken right after the failed open, before any listener call can change the thread's last
        // error.
        const int Err = GetLastError();
        End.Outcome = TScanOutcome::NotOpened;
        End.Reason = "Не удалось открыть диск для чтения...";
        Listener.ShowScanMessage(End.Reason);
        if (Err != 0) {
            const std::string Cause = "Причина: " + SystemErrorText(Err);
            Listener.ShowScanMessage(Cause);
            End.Reason += " " + Cause;
        }
        return Finish(Listener, End);
    }

    // One header sector per slot, read into the same buffer every time; slot 0
    // holds the card's file-system area and is never looked at.
    uint8_t SectorBuffer[SectorSize];
    uint32_t i = 1;
    // Terminated is checked before each slot, so a stop request takes effect once the current
    // sector read returns.
    for (; i < static_cast<uint32_t>(Count) && !Terminated.load(std::memory_order_relaxed); ++i) {
        Listener.ShowScanProgress(static_cast<int32_t>(i));
        // The header is the first sector of its slot: slot 3 is read at sector 14064.
        const uint32_t Lba = i * RecordSlotSectors;
        if (ReadSector(Handle, Lba, SectorBuffer, SectorSize) == 0) {
            End.Outcome = TScanOutcome::ReadError;
            End.Reason =
                "Не удалось прочитать сектор " + std::to_string(Lba) + " (Запись " + std::to_string(i) + ") ...";
            Listener.ShowScanMessage(End.Reason);
            break;
        }
        if (IsRecordHeader(SectorBuffer)) Listener.AddRecordRow(SectorBuffer);
    }
    CloseVolume(Handle);
    // After a read error i is the slot that failed, after a stop the first unread slot; either
    // becomes NextSlot.
    End.NextSlot = static_cast<int32_t>(i);
    if (End.Outcome == TScanOutcome::Whole && i < static_cast<uint32_t>(Count)) {
        End.Outcome = TScanOutcome::Stopped;
        End.Reason = "просмотр прерван";
    }
    // With fewer than two slots the loop never runs, and the outcome stays Whole with NextSlot
    // equal to Count.
    if (End.Outcome == TScanOutcome::Whole) End.NextSlot = Count;
    return Finish(Listener, End);
}

} // namespace zorsd
