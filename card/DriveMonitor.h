// Tells when the computer's drives change: a card or a reader inserted or
// removed, a loop device attached or detached, a card mounted or unmounted.
// The front end then reads the drive list again.
//
// The watch runs on a thread of its own and reports through a descriptor that
// becomes readable after a change, so every front end hooks it to its own
// event loop without cross-thread calls: the window with a QSocketNotifier,
// the CLI with poll(2). A burst of events (one insertion gives several) is
// reported once.
#pragma once

#include <memory>
#include <string>

namespace zorsd {

class TDriveMonitor {
public:
    // Starts watching; changes from then on are reported.
    TDriveMonitor();
    ~TDriveMonitor();
    TDriveMonitor(const TDriveMonitor&) = delete;
    TDriveMonitor& operator=(const TDriveMonitor&) = delete;

    // Readable (POLLIN) while a change is pending; -1 when nothing can be watched.
    int ChangeDescriptor() const;
    // Takes the pending changes; call it before reading the list again.
    void Acknowledge();
    // What is watched: "udisks2", "udev", or "" when neither is available.
    const std::string& Source() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

// For a program that only watches (zorsd-cli drives --watch): while this
// lives, SIGINT and SIGTERM no longer end the process but end the wait
// below. Create it before the monitor, so the monitor's thread never takes them.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;
    bool Valid() const { return FFd >= 0; }

private:
    friend bool WaitForDriveChange(TDriveMonitor&, const TStopSignals&);
    int FFd = -1;
};

// Waits for a change (true, and takes it) or a stop signal (false).
bool WaitForDriveChange(TDriveMonitor& Monitor, const TStopSignals& Stop);

} // namespace zorsd
