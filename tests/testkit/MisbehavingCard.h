// A card that misbehaves on demand, for one test (root, FUSE and losetup):
// tests/testkit/misbehaving_card.py serves an image file as a FUSE file, and
// the file is attached read-only as a loop device, so the program meets the
// kernel's real errors and events through Path() ("/dev/loopN"):
//
//   TMisbehavingCard Card(ImagePath);
//   ZORSD_MISBEHAVING_OR_SKIP(Card);
//   Card.FailSectors(SlotSector, 1);   // reads of that sector give EIO
//   Card.SetDelayMs(5);                // a slow reader
//   Card.Hold(); ...; Card.WaitForHeldRead(); ...; Card.Release();  // a reader stuck mid-scan
//   Card.SwapTo(OtherImage);           // another card in the same reader
//   Card.Pull();                       // the card taken out
//
// The kernel reads a block device by pages, so a failed sector fails the 4 KiB
// around it (sectors 8k..8k+7). Every change drops the loop device's cached
// pages, as the kernel does on a real medium change, so the next read reaches
// the server. The destructor releases held reads, detaches the loop device,
// ends the server and unmounts; the constructor first clears what a crashed
// earlier test left (mounts whose server is gone, and their loop devices).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

class TMisbehavingCard {
public:
    explicit TMisbehavingCard(const std::string& ImagePath);
    ~TMisbehavingCard();
    TMisbehavingCard(const TMisbehavingCard&) = delete;
    TMisbehavingCard& operator=(const TMisbehavingCard&) = delete;

    bool Valid() const { return FMissing.empty(); }
    // Why the card could not be made ("needs root", "no python3-fusepy", ...).
    const std::string& Missing() const { return FMissing; }
    const std::string& Path() const { return FLoop; }         // the loop device
    const std::string& ServedFile() const { return FServed; } // the FUSE file behind it

    // Each returns false when the server or losetup refused the change.
    bool SetDelayMs(int Ms);                         // every read waits Ms first
    bool FailSectors(uint64_t From, uint64_t Count); // reads of these 512-byte sectors give EIO
    bool Heal();                                     // no sector fails any more
    // Another card in the same reader: the medium goes (size 0), then the
    // other image comes, as a USB reader that stays plugged in reports it.
    bool SwapTo(const std::string& ImagePath);
    bool Pull(); // the card taken out: size 0, every read fails
    // The loop device detached and attached again to ImagePath (a plain file,
    // no FUSE in between) under the same name. False when the device is still open.
    bool ReattachTo(const std::string& ImagePath);
    bool Hold();    // reads wait until Release (a reader that hangs)
    bool Release(); // held reads go on
    // Waits until a read is held (true), or 60 s passed or the server is gone.
    // It blocks the calling thread: a Qt test whose reader needs the window
    // thread (the scan) waits on HeldReads() with the event loop going instead.
    bool WaitForHeldRead();
    int64_t HeldReads() const; // reads waiting in a hold now (-1: the server does not answer)
    // Reads of the card served so far (-1: the server does not answer).
    int64_t Reads() const;

private:
    bool Command(const std::string& Line);
    bool Status(int64_t& Reads, int64_t& Held) const;
    bool MediumChanged(); // the loop device takes the served file's new size
    void Start(const std::string& ImagePath);

    TempDir FDir;
    std::string FMount, FServed, FControl, FLoop, FMissing;
    bool FLoopOnServed = true; // false after ReattachTo
    pid_t FServer = -1;
};

} // namespace zorsd::testkit

#define ZORSD_MISBEHAVING_OR_SKIP(Card)                                                                                \
    if (!(Card).Valid()) ZORSD_MACHINE_SKIP() << "misbehaving card: " << (Card).Missing()
