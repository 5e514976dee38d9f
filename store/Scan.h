// The scan loop: reads the header sector of every slot from 1 on and reports
// what it finds. It runs on a worker; every report is a call the front end may
// turn into a synchronous call on its window thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zorsd {

// How a scan ended, so that a list of recordings knows whether it is the
// whole card: a list that is not whole must never be saved as the card.
enum class TScanOutcome {
    Whole,     // every slot was read
    ReadError, // a header sector could not be read: the slots from there on were not examined
    Stopped,   // stopped before the last slot (another card chosen, closing, Ctrl+C)
    NotOpened, // the card could not be opened for reading: nothing was examined
    CardBusy,  // a restore had the card: nothing was examined
};

struct TScanEnd {
    TScanOutcome Outcome = TScanOutcome::Whole;
    int32_t SlotCount = 0; // slots of the card, slot 0 included
    int32_t NextSlot = 0;  // the first slot not examined; SlotCount when whole
    std::string Reason;    // the log line(s) saying why, empty when whole
    bool Whole() const { return Outcome == TScanOutcome::Whole; }
    // The slots not examined, "12–40" or "40"; empty for a whole list.
    std::string MissingSlots() const;
    // "слоты 12–40 не просмотрены: Не удалось прочитать сектор ..." for a list
    // that is not whole, empty for a whole one.
    std::string MissingText() const;
};

// The end of a list whose scan has not ended (yet, or was never started).
inline TScanEnd ScanNotFinished() {
    TScanEnd End;
    End.Outcome = TScanOutcome::Stopped;
    End.Reason = "просмотр карты не закончен";
    return End;
}

class TScanListener {
public:
    virtual ~TScanListener() = default;
    virtual void ShowScanProgress(int32_t Progress) = 0;          // slot, or -1 at the end
    virtual void ShowScanMessage(const std::string& Message) = 0; // a debug-log line
    virtual void AddRecordRow(const uint8_t* SectorBuffer) = 0;   // a 512-byte header sector
    virtual void ShowScanEnd(const TScanEnd&) {}                  // how it ended, just before the statistics
    virtual void ShowScanStatistics() = 0;                        // the end-of-scan step
};

// Runs the whole scan of the card at DrivePath with TotalSectors sectors;
// Terminated is checked once per slot. Returns how it ended.
TScanEnd RunScan(const std::string& DrivePath, int32_t TotalSectors, TScanListener& Listener,
                 const std::atomic<bool>& Terminated);

} // namespace zorsd
