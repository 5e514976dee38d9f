// Keeps the commands that read a card (scan, extraction, backup, sector dump)
// and the restore that writes it apart, also across processes: readers share
// the card, the restore has it alone. A command that finds the card taken
// waits briefly and then gives up with CardBusyText; it never reads a card
// while its file-system area is being replaced.
//
// The lock is the system's advisory lock on the card itself (flock on the
// device node or image file), the same lock that disk tools take on a block
// device to keep udev from probing it while they write.
#pragma once

#include <string>

#include "card/Disk.h"

namespace zorsd {

class TCardLock {
public:
    enum TMode { Shared, Exclusive };

    // A card that cannot be opened is not locked and not busy: the command's
    // own open then reports why. A card that an ordinary user reaches only
    // through udisks2 is locked on the descriptor that udisks2 gives, which
    // the command's own open then reuses (one password question, not two).
    TCardLock(const std::string& DrivePath, TMode Mode);
    ~TCardLock();
    TCardLock(const TCardLock&) = delete;
    TCardLock& operator=(const TCardLock&) = delete;

    // Another command still held the card when the wait ran out.
    bool Busy() const { return FBusy; }

private:
    THandle FHandle = INVALID_HANDLE_VALUE;
    long FKeptToken = 0; // the lock on a descriptor that udisks2 gave
    bool FBusy = false;
};

// How long a command waits for the card before it gives up.
inline constexpr int CardLockWaitMs = 2000;

// The log line of a command that gave up: a reader finds the card being
// written, the restore finds it being read.
std::string CardBusyText(TCardLock::TMode Mode);

} // namespace zorsd
