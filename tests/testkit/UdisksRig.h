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
        GrantNobody,  // the open-device actions are allowed for nobody
        RefuseNobody, // and refused
    };
    struct TParts {
        bool Udev = true;
        bool Udisks = true;
        bool Polkit = true;
        TPolkitRule Rule = GrantNobody;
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

    static const char* RulesPath;

private:
    pid_t Start(const std::string& Name, const std::vector<std::string>& Argv);
    bool WaitForName(const std::string& Name);
    void Stop(pid_t Pid);

    TempDir FDir;
    std::string FMissing;
    std::string FOldAddress;
    bool FHadAddress = false;
    bool FHadRunUdev = false, FHadDevDisk = false;
    int FLock = -1; // one rig at a time on the machine
    bool FWroteRules = false;
    std::vector<std::pair<std::string, pid_t>> FPids; // in start order
};

} // namespace zorsd::testkit
