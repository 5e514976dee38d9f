// The drive monitor on Linux: udisks2's object manager signals where the
// daemon runs (it has seen udev's events and probed the device by then),
// else a udev monitor of the block subsystem. While a watched udisks2 is away
// (stopped or restarting: its name has left the bus) udev's events stand in,
// until the daemon owns its name again. Subscriptions are made before the
// constructor returns, so a change right after it is not missed.
#include "card/DriveMonitor.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "card/UdisksLinux.h"

namespace zorsd {

namespace {

using TClock = std::chrono::steady_clock;

// Events of one insertion arrive within a few milliseconds of each other.
constexpr auto BurstWindow = std::chrono::milliseconds(100);

// The udisks2 interfaces whose changes show in the list (size, label, kind,
// mounted file system); periodic ones such as SMART data are left out.
bool ShownInterface(const char* Name) {
    for (const char* Shown : {"org.freedesktop.UDisks2.Block", "org.freedesktop.UDisks2.Drive",
                              "org.freedesktop.UDisks2.Filesystem", "org.freedesktop.UDisks2.Loop",
                              "org.freedesktop.UDisks2.Partition", "org.freedesktop.UDisks2.PartitionTable"})
        if (std::strcmp(Name, Shown) == 0) return true;
    return false;
}

// udevd answers on its control socket; only root may connect, so a refusal
// means it is there, while a missing or dead socket means it is not.
bool UdevdRunning() {
    const int Fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strcpy(Address.sun_path, "/run/udev/control");
    const bool Running =
        connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 || errno == EACCES || errno == EPERM;
    close(Fd);
    return Running;
}

} // namespace

struct TDriveMonitor::TImpl {
    std::string Source;
    int ChangedFd = -1; // eventfd: readable while a change is pending
    int StopFd = -1;
    sd_bus* Bus = nullptr;
    udev* Udev = nullptr;
    udev_monitor* Monitor = nullptr;
    std::thread Thread;
    bool Pending = false;
    bool DaemonAway = false; // the watched udisks2 has left the bus
    TClock::time_point Due;

    void Seen() {
        if (!Pending) Due = TClock::now() + BurstWindow;
        Pending = true;
    }

    static int OnSignal(sd_bus_message* M, void* Self, sd_bus_error*) {
        static_cast<TImpl*>(Self)->Seen();
        (void)M;
        return 0;
    }

    // udisks2 left the bus or came back: udev's events stand in meanwhile.
    static int OnOwnerChanged(sd_bus_message* M, void* Self, sd_bus_error*) {
        auto* I = static_cast<TImpl*>(Self);
        const char *Name = nullptr, *Old = nullptr, *New = nullptr;
        if (sd_bus_message_read(M, "sss", &Name, &Old, &New) > 0) I->DaemonAway = !New || !*New;
        I->Seen(); // the daemon restarting re-creates every object
        return 0;
    }

    static int OnPropertiesChanged(sd_bus_message* M, void* Self, sd_bus_error*) {
        const char* Interface = nullptr;
        if (sd_bus_message_read(M, "s", &Interface) > 0 && ShownInterface(Interface)) static_cast<TImpl*>(Self)->Seen();
        return 0;
    }

    bool WatchUdisks() {
        if (!udisks::DaemonRunning() || sd_bus_open_system(&Bus) < 0) return false;
        const char* Om = "org.freedesktop.DBus.ObjectManager";
        if (sd_bus_match_signal(Bus, nullptr, "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", Om,
                                "InterfacesAdded", OnSignal, this) < 0 ||
            sd_bus_match_signal(Bus, nullptr, "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", Om,
                                "InterfacesRemoved", OnSignal, this) < 0 ||
            sd_bus_match_signal(Bus, nullptr, "org.freedesktop.UDisks2", nullptr, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged", OnPropertiesChanged, this) < 0 ||
            sd_bus_add_match(Bus, nullptr,
                             "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                             "arg0='org.freedesktop.UDisks2'",
                             OnOwnerChanged, this) < 0) {
            Bus = sd_bus_flush_close_unref(Bus);
            return false;
        }
        return true;
    }

    void StopUdev() {
        Monitor = udev_monitor_unref(Monitor);
        Udev = udev_unref(Udev);
    }

    bool WatchUdev() {
        Udev = udev_new();
        if (!Udev) return false;
        // Without udevd (a container, early boot) the kernel's own events still tell.
        const char* Origin = UdevdRunning() ? "udev" : "kernel";
        Monitor = udev_monitor_new_from_netlink(Udev, Origin);
        if (!Monitor || udev_monitor_filter_add_match_subsystem_devtype(Monitor, "block", nullptr) < 0 ||
            udev_monitor_enable_receiving(Monitor) < 0) {
            StopUdev();
            return false;
        }
        return true;
    }

    // With udisks2 watched: udev's monitor runs exactly while the daemon is away.
    void FollowDaemon() {
        if (!Bus) return;
        if (DaemonAway && !Monitor)
            WatchUdev();
        else if (!DaemonAway && Monitor)
            StopUdev();
    }

    // Polls the watched descriptor and the stop descriptor; reports a burst
    // once its window has passed.
    void Run() {
        for (;;) {
            if (Bus) {
                int r;
                while ((r = sd_bus_process(Bus, nullptr)) > 0) {}
                if (r < 0) return; // the bus went away: no more changes to report
            }
            FollowDaemon();
            pollfd Fds[3] = {{StopFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
            if (Bus) {
                Fds[1].fd = sd_bus_get_fd(Bus);
                Fds[1].events = static_cast<short>(sd_bus_get_events(Bus));
            }
            if (Monitor) Fds[2].fd = udev_monitor_get_fd(Monitor);
            int TimeoutMs = -1;
            if (Pending) {
                const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Due - TClock::now()).count();
                TimeoutMs = Left > 0 ? static_cast<int>(Left) : 0;
            }
            if (poll(Fds, 3, TimeoutMs) < 0 && errno != EINTR) return;
            if (Fds[0].revents) return;
            if (Monitor && (Fds[2].revents & POLLIN)) {
                if (udev_device* Device = udev_monitor_receive_device(Monitor)) {
                    udev_device_unref(Device);
                    Seen();
                }
            }
            if (Pending && TClock::now() >= Due) {
                Pending = false;
                const uint64_t One = 1;
                (void)!write(ChangedFd, &One, sizeof One);
            }
        }
    }

    ~TImpl() {
        sd_bus_flush_close_unref(Bus);
        udev_monitor_unref(Monitor);
        udev_unref(Udev);
        if (ChangedFd >= 0) close(ChangedFd);
        if (StopFd >= 0) close(StopFd);
    }
};

TDriveMonitor::TDriveMonitor() : FImpl(std::make_unique<TImpl>()) {
    TImpl& I = *FImpl;
    I.ChangedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    I.StopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (I.ChangedFd < 0 || I.StopFd < 0) return;
    if (I.WatchUdisks())
        I.Source = "udisks2";
    else if (I.WatchUdev())
        I.Source = "udev";
    else
        return;
    I.Thread = std::thread([&I] { I.Run(); });
}

TDriveMonitor::~TDriveMonitor() {
    if (FImpl->Thread.joinable()) {
        const uint64_t One = 1;
        (void)!write(FImpl->StopFd, &One, sizeof One);
        FImpl->Thread.join();
    }
}

int TDriveMonitor::ChangeDescriptor() const { return FImpl->Source.empty() ? -1 : FImpl->ChangedFd; }

void TDriveMonitor::Acknowledge() {
    uint64_t Count = 0;
    (void)!read(FImpl->ChangedFd, &Count, sizeof Count);
}

const std::string& TDriveMonitor::Source() const { return FImpl->Source; }

namespace {
sigset_t StopSet() {
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGINT);
    sigaddset(&Set, SIGTERM);
    return Set;
}
} // namespace

TStopSignals::TStopSignals() {
    const sigset_t Set = StopSet();
    pthread_sigmask(SIG_BLOCK, &Set, nullptr);
    FFd = signalfd(-1, &Set, SFD_CLOEXEC);
}

TStopSignals::~TStopSignals() {
    if (FFd >= 0) close(FFd);
    const sigset_t Set = StopSet();
    pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
}

bool WaitForDriveChange(TDriveMonitor& Monitor, const TStopSignals& Stop) {
    for (;;) {
        pollfd Fds[2] = {{Stop.FFd, POLLIN, 0}, {Monitor.ChangeDescriptor(), POLLIN, 0}};
        if (poll(Fds, 2, -1) < 0 && errno != EINTR) return false;
        if (Fds[0].revents) {
            signalfd_siginfo Info;
            (void)!read(Stop.FFd, &Info, sizeof Info); // taken, so unblocking it later ends nothing
            return false;
        }
        if (Fds[1].revents & POLLIN) {
            Monitor.Acknowledge();
            return true;
        }
    }
}

} // namespace zorsd
