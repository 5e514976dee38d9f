/*
 * Brings up a private D-Bus system bus and, as requested, udevd, polkitd with a generated rules
 * file, and udisksd, each forked with its output in a log file and recorded in FPids in start
 * order. The constructor stops at the first failure and leaves the reason in FMissing. The
 * destructor undoes whatever was done: it stops processes in reverse order, deletes the
 * system-wide files it made and restores DBUS_SYSTEM_BUS_ADDRESS. Waits poll the bus or udevadm
 * until a deadline, and a machine-wide file lock serializes rigs.
 */
#include "tests/testkit/UdisksRig.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "card/UdisksLinux.h"

namespace zorsd::testkit {

namespace fs = std::filesystem;

const char* TUdisksRig::RulesPath = "/etc/polkit-1/rules.d/49-zorsd-test.rules";

namespace {

using TClock = std::chrono::steady_clock;

std::string FirstExisting(std::initializer_list<const char*> Paths) {
    for (const char* P : Paths)
        if (access(P, X_OK) == 0) return P;
    return "";
}

// The distribution's system bus configuration without bus activation (a
// daemon this rig did not start must never appear) and with absolute paths.
std::string PrivateBusConfig() {
    // An unreadable file yields an empty string; a line holding any dropped tag is blanked whole.
    std::ifstream In("/usr/share/dbus-1/system.conf");
    std::string Out, Line;
    while (std::getline(In, Line)) {
        for (const char* Drop :
             {"<standard_system_servicedirs/>", "<servicehelper>", "<pidfile>", "<fork/>", "<syslog/>"})
            if (Line.find(Drop) != std::string::npos) Line.clear();
        // The copy lives in the rig's folder, where a relative include directory would no longer
        // find the distribution's policy files.
        const std::string Relative = "<includedir>system.d</includedir>";
        if (const size_t At = Line.find(Relative); At != std::string::npos)
            Line.replace(At, Relative.size(), "<includedir>/usr/share/dbus-1/system.d</includedir>");
        Out += Line + "\n";
    }
    return Out;
}

// A udevd of the machine answers on its control socket.
bool UdevdRunning() {
    const int Fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strcpy(Address.sun_path, "/run/udev/control");
    const bool Running = connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Fd);
    return Running;
}

bool Quietly(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

// Each call opens a new connection, which follows DBUS_SYSTEM_BUS_ADDRESS to the rig's bus; any
// failure reads as no owner, so callers just poll again.
bool NameHasOwner(const std::string& Name) {
    sd_bus* Bus = nullptr;
    if (sd_bus_open_system(&Bus) < 0) return false;
    sd_bus_message* Reply = nullptr;
    int Has = 0;
    const bool Ok = sd_bus_call_method(Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "NameHasOwner", nullptr, &Reply, "s", Name.c_str()) >= 0 &&
                    sd_bus_message_read(Reply, "b", &Has) >= 0;
    sd_bus_message_unref(Reply);
    sd_bus_flush_close_unref(Bus);
    return Ok && Has;
}

uint64_t UdisksBlockSize(const std::string& Node) {
    const std::string Object = udisks::BlockObjectOf(Node);
    // UINT64_MAX stands for no answer: no object path for Node, no bus, or no Size property.
    if (Object.empty()) return UINT64_MAX;
    sd_bus* Bus = nullptr;
    if (sd_bus_open_system(&Bus) < 0) return UINT64_MAX;
    uint64_t Size = UINT64_MAX;
    if (sd_bus_get_property_trivial(Bus, "org.freedesktop.UDisks2", Object.c_str(), "org.freedesktop.UDisks2.Block",
                                    "Size", nullptr, 't', &Size) < 0)
        Size = UINT64_MAX;
    sd_bus_flush_close_unref(Bus);
    return Size;
}

// One rig at a time on the machine: the rules file and udevd are system-wide.
int TakeMachineLock() {
    // O_CLOEXEC keeps the daemons from inheriting the descriptor, so no leftover daemon holds the
    // lock.
    const int Fd = open("/tmp/zorsd-udisks-rig.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Blocks until the other rig releases it; if open fails, -1 comes back and no lock is held.
    if (Fd >= 0) flock(Fd, LOCK_EX);
    return Fd;
}

} // namespace

TUdisksRig::TUdisksRig(const TParts& Parts) {
    // Checked first: without root nothing is started or changed, and FMissing tells the test to
    // skip.
    if (!RunningAsRoot()) {
        FMissing = "the disk services are started as root";
        return;
    }
    const std::string DbusDaemon = FirstExisting({"/usr/bin/dbus-daemon", "/bin/dbus-daemon"});
    const std::string Udevd = FirstExisting({"/lib/systemd/systemd-udevd", "/usr/lib/systemd/systemd-udevd"});
    const std::string Udisksd = FirstExisting({"/usr/libexec/udisks2/udisksd", "/usr/lib/udisks2/udisksd"});
    const std::string Polkitd = FirstExisting({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"});
    if (DbusDaemon.empty() || (Parts.Udev && Udevd.empty()) || (Parts.Udisks && Udisksd.empty()) ||
        (Parts.Polkit && Polkitd.empty())) {
        FMissing = "dbus-daemon, systemd-udevd, udisksd or polkitd is not installed (scripts/install-deps)";
        return;
    }
    // Taken before any system-wide change and held until the destructor closes the descriptor.
    FLock = TakeMachineLock();
    // The bus socket is reached by the daemons' own users and by nobody.
    chmod(FDir.Path().c_str(), 0755);
    // Recorded before udevd can create them, so the destructor removes only what this rig's udevd
    // left.
    FHadRunUdev = fs::exists("/run/udev");
    FHadDevDisk = fs::exists("/dev/disk");

    const std::string Config = FDir.File("system.conf");
    WriteWholeFile(Config, PrivateBusConfig());
    FSocket = FDir.File("system_bus_socket");
    const std::string Address = "unix:path=" + FSocket;
    if (const char* Old = getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        FHadAddress = true;
        FOldAddress = Old;
    }
    // Set before the first child is forked: every daemon started here inherits it, and this
    // process's own sd-bus calls reach the private bus too.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", Address.c_str(), 1);
    Start("dbus-daemon", {DbusDaemon, "--config-file=" + Config, "--nofork", "--nopidfile", "--address=" + Address});
    if (!WaitForName("org.freedesktop.DBus")) return;

    if (Parts.Udev && !UdevdRunning()) {
        const pid_t Pid = Start("systemd-udevd", {Udevd});
        const auto Deadline = TClock::now() + std::chrono::seconds(20);
        // Polled with udevadm's ping; a udevd that exited is reaped and marked -1 so the
        // destructor does not signal a reused PID.
        while (!Quietly("udevadm control --ping --timeout=1")) {
            int Status = 0;
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                FPids.back().second = -1;
                FMissing = "systemd-udevd ended at once: " + Logs();
                return;
            }
            if (TClock::now() > Deadline) {
                FMissing = "systemd-udevd did not answer: " + Logs();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Devices that existed before udevd are announced again, as at boot.
        Quietly("udevadm trigger --subsystem-match=block --action=add");
        Quietly("udevadm settle --timeout=30");
    }
    if (Parts.Polkit) {
        // Set before removing, so the destructor also deletes the file when Rule is NoRule and
        // nothing is written.
        FWroteRules = true; // also a file left by a test that crashed goes
        fs::remove(RulesPath);
        if (Parts.Rule != NoRule) {
            // GrantNobody maps to YES, RefuseNobody to NO, AskPassword to AUTH_SELF; only action
            // ids starting with the open-device prefix and only Parts.User are matched.
            const char* Result = Parts.Rule == GrantNobody ? "YES" : Parts.Rule == RefuseNobody ? "NO" : "AUTH_SELF";
            WriteWholeFile(RulesPath, std::string("// Written by a ZorSD test and removed by it.\n") +
                                          "polkit.addRule(function(action, subject) {\n"
                                          "    if (action.id.indexOf(\"org.freedesktop.udisks2.open-device\") == 0 &&\n"
                                          "        subject.user == \"" +
                                          Parts.User + "\")\n        return polkit.Result." + Result + ";\n});\n");
        }
        Start("polkitd", {Polkitd, "--no-debug"});
        if (!WaitForName("org.freedesktop.PolicyKit1")) return;
    }
    // Kept even when udisksd is not started now, so StartUdisks can start it later.
    FUdisksd = Udisksd;
    if (Parts.Udisks) {
        Start("udisksd", {Udisksd});
        if (!WaitForName("org.freedesktop.UDisks2")) return;
    }
}

void TUdisksRig::StopUdisks() {
    for (auto& [Name, Pid] : FPids) {
        if (Name != "udisksd" || Pid <= 0) continue;
        Stop(Pid);
        Pid = -1;
    }
    const auto Deadline = TClock::now() + std::chrono::seconds(30);
    // Waits up to 30 s for the name to leave the bus, without reporting whether it did.
    while (NameHasOwner("org.freedesktop.UDisks2") && TClock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool TUdisksRig::StartUdisks() {
    if (FUdisksd.empty()) return false;
    // Dropping ended entries leaves the new process at FPids.back(), where WaitForName looks for
    // an early exit, and stops Logs from printing the same log twice.
    std::erase_if(FPids, [](const auto& P) { return P.first == "udisksd" && P.second <= 0; });
    Start("udisksd", {FUdisksd});
    return WaitForName("org.freedesktop.UDisks2");
}

bool TUdisksRig::ShowBusToSetuidHelpers() const {
    const std::string Folder = "/run/dbus";
    const std::string Socket = Folder + "/system_bus_socket";
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    // A machine without a system bus of its own (a fresh build root): the
    // path is simply made the rig's bus, and the rig removes it at its end.
    struct stat St {};
    // A symlink whose target no longer exists is removed so the path counts as free below.
    if (lstat(Socket.c_str(), &St) == 0 && S_ISLNK(St.st_mode) && !fs::exists(Socket, Ec))
        fs::remove(Socket, Ec); // left by a rig that crashed: its bus is gone
    // No entry at all: the rig's socket is linked in system-wide, and the destructor removes that
    // link.
    if (lstat(Socket.c_str(), &St) != 0) return symlink(FSocket.c_str(), Socket.c_str()) == 0;
    if (S_ISLNK(St.st_mode) && fs::read_symlink(Socket, Ec) == FSocket) return true;
    // The machine's own bus stays for everybody else: this child alone sees the rig's.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("zorsd-test-bus", Folder.c_str(), "tmpfs", 0, "mode=0755") == 0 &&
           symlink(FSocket.c_str(), Socket.c_str()) == 0;
}

TUdisksRig::~TUdisksRig() {
    // Reverse start order, so the bus ends last; entries marked -1 are skipped by Stop.
    for (auto It = FPids.rbegin(); It != FPids.rend(); ++It) Stop(It->second);
    std::error_code Ec;
    // The bus path made for the setuid helpers, where the machine had none.
    if (!FSocket.empty() && fs::read_symlink("/run/dbus/system_bus_socket", Ec) == FSocket)
        fs::remove("/run/dbus/system_bus_socket", Ec);
    if (FWroteRules) fs::remove(RulesPath, Ec);
    bool StartedUdevd = false;
    // Counts a udevd started by this rig even if it later ended, so its leftovers still go.
    for (const auto& [Name, Pid] : FPids) StartedUdevd = StartedUdevd || Name == "systemd-udevd";
    // What udevd left behind (its database, by-* links) goes with it.
    if (StartedUdevd && !FHadRunUdev) fs::remove_all("/run/udev", Ec);
    if (StartedUdevd && !FHadDevDisk) fs::remove_all("/dev/disk", Ec);
    if (FHadAddress)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", FOldAddress.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (FLock >= 0) close(FLock);
}

pid_t TUdisksRig::Start(const std::string& Name, const std::vector<std::string>& Argv) {
    const std::string Log = FDir.File(Name + ".log");
    std::vector<char*> Args;
    // Copied so the argument vector can hold non-const char pointers for execv; everything is
    // built before fork so the child only rearranges descriptors and execs.
    std::vector<std::string> Store = Argv;
    for (auto& A : Store) Args.push_back(A.data());
    Args.push_back(nullptr);
    const pid_t Parent = getpid();
    const pid_t Pid = fork();
    if (Pid == 0) {
        // Ends with the test process, even when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process died before prctl took effect, no signal would ever come, so the
        // child quits instead of running on.
        if (getppid() != Parent) _exit(127);
        const int In = open("/dev/null", O_RDONLY);
        const int Out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(In, STDIN_FILENO);
        dup2(Out, STDOUT_FILENO);
        dup2(Out, STDERR_FILENO);
        execv(Args[0], Args.data());
        _exit(127);
    }
    FPids.emplace_back(Name, Pid);
    return Pid;
}

bool TUdisksRig::WaitForName(const std::string& Name) {
    const auto Deadline = TClock::now() + std::chrono::seconds(30);
    while (!NameHasOwner(Name)) {
        int Status = 0;
        // Only the most recently started process is watched, which is the one expected to claim
        // Name.
        const pid_t Last = FPids.back().second;
        if (Last > 0 && waitpid(Last, &Status, WNOHANG) == Last) {
            // Reaped here, so marked -1 to keep Stop from signalling or waiting on it again.
            FPids.back().second = -1;
            FMissing = FPids.back().first + " ended before it owned " + Name + ": " + Logs();
            return false;
        }
        if (TClock::now() > Deadline) {
            FMissing = Name + " did not appear on the bus: " + Logs();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void TUdisksRig::Stop(pid_t Pid) {
    if (Pid <= 0) return;
    // SIGTERM, then polls every 10 ms for up to 10 s; one still alive gets SIGKILL and a blocking
    // wait.
    kill(Pid, SIGTERM);
    const auto Deadline = TClock::now() + std::chrono::seconds(10);
    int Status = 0;
    while (waitpid(Pid, &Status, WNOHANG) == 0) {
        if (TClock::now() > Deadline) {
            kill(Pid, SIGKILL);
            waitpid(Pid, &Status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool TUdisksRig::WaitForBlockSize(const std::string& Node, uint64_t SizeBytes) {
    // Settling first means udev's events for the node are handled before udisks2's view of it is
    // polled.
    Quietly("udevadm settle --timeout=30");
    const auto Deadline = TClock::now() + std::chrono::seconds(30);
    // A node with no object reads as UINT64_MAX, not 0, so waiting for 0 needs the object to
    // remain and report size 0.
    while (UdisksBlockSize(Node) != SizeBytes) {
        if (TClock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string TUdisksRig::Logs() const {
    std::ostringstream Out;
    for (const auto& [Name, Pid] : FPids) {
        std::ifstream In(FDir.File(Name + ".log"));
        Out << "[" << Name << "] " << std::string(std::istreambuf_iterator<char>(In), {}) << "\n";
    }
    return Out.str();
}

TPasswordUser::TPasswordUser() {
    const std::string User = Name;
    // Removes a user of this name left by a crashed test; its failure, when none exists, is
    // ignored.
    Quietly("userdel " + User);
    if (!Quietly("useradd -M -s /usr/sbin/nologin " + User) ||
        !Quietly("echo '" + User + ":" + Password + "' | chpasswd"))
        return;
    if (const passwd* Entry = getpwnam(Name)) {
        FUid = Entry->pw_uid;
        FGid = Entry->pw_gid;
    }
}

TPasswordUser::~TPasswordUser() { Quietly(std::string("userdel ") + Name); }

} // namespace zorsd::testkit
