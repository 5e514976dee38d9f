// The udisks2 client of the card layer. An ordinary user has no rights on the
// card's device node; udisks2 (the system's disk service) opens it on the
// user's behalf after polkit agreed, possibly asking the user's password
// through the desktop's agent, and hands the descriptor over D-Bus.
//
// sd-bus (libsystemd) is the D-Bus client: plain C, part of every systemd
// system, so the core stays free of Qt and the CLI needs no Qt at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorsd::udisks {

// How long a call may wait for the daemon: polkit's agent may be asking the
// user for a password meanwhile.
inline constexpr unsigned CallTimeoutSeconds = 300;

struct TOpenAnswer {
    int Fd = -1;           // a descriptor of the device, owned by the caller
    bool Answered = false; // udisks2 knows the device and said yes or no
};

// Asks udisks2 for a descriptor of the block device Node, for reading or for
// writing (exclusive, so a mounted card is refused). Not answered: no bus, no
// daemon, or a device the daemon does not know; errno is then left as it was.
// Refused: errno is the daemon's open error (EBUSY for a mounted card) or
// ErrorWithText with words such as "Нет прав на чтение карты: ...".
TOpenAnswer OpenBlockDevice(const std::string& Node, bool Read, bool Write);

// The object path udisks2 gives the device Node, or "" (not running, unknown).
std::string BlockObjectOf(const std::string& Node);

// For each block device node: 1 when udisks2 says the drive's media is
// removable (card readers, sticks) or the drive itself is (an SD card in an
// internal reader; on USB and FireWire, where udisks2 calls every drive
// removable, only the media counts), 0 otherwise (a USB hard disk, an eMMC,
// an NVMe disk), -1 when it cannot tell (no daemon, an unknown device, a
// device without a drive such as a loop device).
std::vector<int> RemovableDrives(const std::vector<std::string>& Nodes);

// Called when polkit would ask the user but finds no agent to ask through:
// a terminal program starts its text agent there and returns true, and the
// open is asked once more (the desktop's own agent serves the window). Unset
// by default.
void SetAgentStarter(std::function<bool()> Starter);

// Whether the udisks2 daemon runs on the system bus now.
bool DaemonRunning();

// Opens on the calling thread never wait for a person: polkit answers at once
// and a password it would want is a refusal that says so. The window thread
// sets this; its opens reuse what a worker's open was given.
void NoQuestionsOnThisThread();

// Every open through udisks2 may cost a password question (polkit's grants
// are for one call), so what it gives is kept, per device node, for the
// process: a read descriptor until ForgetKept, the restore's exclusive write
// descriptor while its lock (LockKept) holds it. A card chosen is then one
// question, a restore one more.

// A descriptor of Node with at least the access asked for, owned by the
// caller: a duplicate of a kept one, else a new one from OpenBlockDevice
// (a read descriptor is kept from then on). A refusal that LockKept just met
// on this thread is given again instead of asking a second time.
TOpenAnswer OpenKept(const std::string& Node, bool Read, bool Write);

// The card lock of a card that only udisks2 opens: flock on a descriptor it
// gave, so that readers and the restore keep apart in this process and from
// other users' processes. Shared locks share the kept read descriptor;
// Exclusive asks for the exclusive write descriptor and keeps it while
// locked. Returns a token for UnlockKept; 0 when no descriptor was given (the
// command's open then reports why); -1 when still taken after WaitMs.
long LockKept(const std::string& Node, bool Exclusive, int WaitMs);
void UnlockKept(long Token);

// Forgets what is kept for every node but Keep ("": all), when the chosen card
// changes; a descriptor still locked goes when its lock ends.
void ForgetKept(const std::string& Keep);

} // namespace zorsd::udisks
