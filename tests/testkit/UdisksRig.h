// The desktop's disk services for one test, started as root and stopped by
// their PIDs: a private system bus (its address in DBUS_SYSTEM_BUS_ADDRESS
// for this process and its children), systemd-udevd (unless one already
// runs), udisksd and polkitd with a rules file that grants or refuses the
// user nobody. Each part is waited for on the bus, never by a blind sleep.
// Everything is undone in the destructor, also after a failed assertion; the
// daemons also get SIGTERM when the test process dies.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

class TUdisksRig {
public:
    enum TPolkitRule {
        NoRule,       // polkit's defaults: an inactive user would need a password
        GrantNobody,  // the open-device actions are allowed for the user (nobody unless User says)
        RefuseNobody, // and refused
        AskPassword,  // the user is asked for the own password each time (auth_self, never kept)
    };
    struct TParts {
        bool Udev = true;
        bool Udisks = true;
        bool Polkit = true;
        TPolkitRule Rule = GrantNobody;
        std::string User = "nobody"; // whom the rule names
    };

    explicit TUdisksRig(const TParts& Parts);
    ~TUdisksRig();
    TUdisksRig(const TUdisksRig&) = delete;
    TUdisksRig& operator=(const TUdisksRig&) = delete;

    // Empty when all parts run; else why not (a test skips with it).
    const std::string& Missing() const { return FMissing; }
    // Waits until udev has handled the events so far and udisks2 reports the
    // block device Node with SizeBytes (0: detached); false after 30 s.
    bool WaitForBlockSize(const std::string& Node, uint64_t SizeBytes);
    // The daemons' own output, for failure messages.
    std::string Logs() const;
    // Ends udisksd (its name leaves the bus), and starts it again; false when
    // it did not own its name again within 30 s.
    void StopUdisks();
    bool StartUdisks();

    // For a child process that is still root and about to run a program whose
    // password questions polkit's setuid helper (polkit-agent-helper-1)
    // answers: the helper ignores DBUS_SYSTEM_BUS_ADDRESS and reports to the
    // bus at /run/dbus/system_bus_socket, so this child gets a mount namespace
    // of its own where that path is the rig's bus (or, where the machine has
    // no system bus there, the path is made the rig's bus until the rig ends).
    // False when it cannot.
    bool ShowBusToSetuidHelpers() const;

    static const char* RulesPath;

private:
    pid_t Start(const std::string& Name, const std::vector<std::string>& Argv);
    bool WaitForName(const std::string& Name);
    void Stop(pid_t Pid);

    TempDir FDir;
    std::string FMissing;
    std::string FSocket; // the private bus's socket
    std::string FUdisksd;
    std::string FOldAddress;
    bool FHadAddress = false;
    bool FHadRunUdev = false, FHadDevDisk = false;
    int FLock = -1; // one rig at a time on the machine
    bool FWroteRules = false;
    std::vector<std::pair<std::string, pid_t>> FPids; // in start order
};

// A user with a password, for polkit's password questions: made for one test
// and removed after it (also one that a crashed test left behind).
class TPasswordUser {
public:
    TPasswordUser();
    ~TPasswordUser();
    TPasswordUser(const TPasswordUser&) = delete;
    TPasswordUser& operator=(const TPasswordUser&) = delete;

    bool Valid() const { return FUid != 0; }
    uid_t Uid() const { return FUid; }
    gid_t Gid() const { return FGid; }
    static constexpr const char* Name = "zorsd-pw-test";
    static constexpr const char* Password = "Zor-card-7";

private:
    uid_t FUid = 0;
    gid_t FGid = 0;
};

} // namespace zorsd::testkit
