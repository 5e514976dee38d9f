// The scan loop: reads the header sector of every slot from 1 on and reports
// what it finds. It runs on a worker; every report is a call the front end may
// turn into a synchronous call on its window thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zorsd {

class TScanListener {
public:
    virtual ~TScanListener() = default;
    virtual void ShowScanProgress(int32_t Progress) = 0;          // slot, or -1 at the end
    virtual void ShowScanMessage(const std::string& Message) = 0; // a debug-log line
    virtual void AddRecordRow(const uint8_t* SectorBuffer) = 0;   // a 512-byte header sector
    virtual void ShowScanStatistics() = 0;                        // the end-of-scan step
};

// Runs the whole scan of the card at DrivePath with TotalSectors sectors;
// Terminated is checked once per slot.
void RunScan(const std::string& DrivePath, int32_t TotalSectors, TScanListener& Listener,
             const std::atomic<bool>& Terminated);

} // namespace zorsd
