// The udisks2 open over sd-bus: resolve the node to its block object, call
// Block.OpenDevice (OpenForBackup / OpenForRestore on daemons without it) and
// keep a duplicate of the descriptor the reply carries.
#include "card/UdisksLinux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Text.h"

namespace zorsd::udisks {

namespace {

constexpr const char* Service = "org.freedesktop.UDisks2";
constexpr const char* BlockInterface = "org.freedesktop.UDisks2.Block";
constexpr uint64_t CallTimeoutUsec = uint64_t{CallTimeoutSeconds} * 1000000;

std::function<bool()> AgentStarter;
thread_local bool NoQuestions = false;

// Owns a bus connection and an error for one exchange with the daemon.
struct TBus {
    sd_bus* Bus = nullptr;
    TBus() {
        if (sd_bus_open_system(&Bus) < 0) Bus = nullptr;
    }
    ~TBus() { sd_bus_flush_close_unref(Bus); }
    TBus(const TBus&) = delete;
    TBus& operator=(const TBus&) = delete;
};

struct TError {
    sd_bus_error E = SD_BUS_ERROR_NULL;
    ~TError() { sd_bus_error_free(&E); }
    bool Is(const char* Name) const { return sd_bus_error_has_name(&E, Name); }
    std::string Message() const { return E.message ? E.message : (E.name ? E.name : ""); }
};

struct TReply {
    sd_bus_message* M = nullptr;
    ~TReply() { sd_bus_message_unref(M); }
};

// The daemon is not there, or not reachable: the direct open's reason stands.
bool DaemonAbsent(const TError& Error) {
    return Error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN) || Error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
           Error.Is(SD_BUS_ERROR_NO_SERVER) || Error.Is(SD_BUS_ERROR_DISCONNECTED) ||
           Error.Is("org.freedesktop.DBus.Error.Spawn.ServiceNotFound");
}

dev_t DeviceNumberOf(const std::string& Node) {
    struct stat St {};
    return stat(Node.c_str(), &St) == 0 && S_ISBLK(St.st_mode) ? St.st_rdev : 0;
}

// Whether the object at Path is the block device with number Device.
bool IsObjectOf(sd_bus* Bus, const std::string& Path, dev_t Device) {
    TError Error;
    uint64_t Number = 0;
    return sd_bus_get_property_trivial(Bus, Service, Path.c_str(), BlockInterface, "DeviceNumber", &Error.E, 't',
                                       &Number) >= 0 &&
           Number == static_cast<uint64_t>(Device);
}

// udisks2 names a block object after the kernel name, other bytes as _xx.
std::string ObjectPathByName(const std::string& Node) {
    char Real[4096];
    if (!realpath(Node.c_str(), Real)) return "";
    const std::string Name = std::strrchr(Real, '/') + 1;
    std::string Path = "/org/freedesktop/UDisks2/block_devices/";
    static const char Hex[] = "0123456789abcdef";
    for (const unsigned char C : Name) {
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) {
            Path += static_cast<char>(C);
        } else {
            Path += '_';
            Path += Hex[C >> 4];
            Path += Hex[C & 15];
        }
    }
    return Path;
}

// Manager.ResolveDevice where the daemon has it, else the object named after
// the device, in both cases checked against the node's device number.
// Error tells a missing daemon from an unknown device.
std::string ResolveObject(sd_bus* Bus, const std::string& Node, TError& Error) {
    const dev_t Device = DeviceNumberOf(Node);
    if (Device == 0) return "";
    TReply Reply;
    if (sd_bus_call_method(Bus, Service, "/org/freedesktop/UDisks2/Manager", "org.freedesktop.UDisks2.Manager",
                           "ResolveDevice", &Error.E, &Reply.M, "a{sv}a{sv}", 1, "path", "s", Node.c_str(), 0) >= 0) {
        if (sd_bus_message_enter_container(Reply.M, 'a', "o") < 0) return "";
        const char* Path = nullptr;
        while (sd_bus_message_read(Reply.M, "o", &Path) > 0)
            if (IsObjectOf(Bus, Path, Device)) return Path;
        return "";
    }
    if (DaemonAbsent(Error)) return "";
    sd_bus_error_free(&Error.E);
    const std::string Path = ObjectPathByName(Node);
    return !Path.empty() && IsObjectOf(Bus, Path, Device) ? Path : "";
}

// The errno that the daemon's own open failed with ("Error opening device
// /dev/sdb: Device or resource busy"); the daemon speaks the C locale.
int OpenErrnoOf(const std::string& Message) {
    for (const int Code : {EBUSY, EROFS, ENOMEDIUM, ENXIO, ENOENT, ENODEV, EIO, EACCES, EPERM}) {
        const std::string Text = strerrordesc_np(Code) ? strerrordesc_np(Code) : "";
        if (!Text.empty() && Message.size() >= Text.size() &&
            Message.compare(Message.size() - Text.size(), Text.size(), Text) == 0)
            return Code;
    }
    return 0;
}

// Sets errno (or the words of ErrorWithText) for a refused open.
void ReportRefusal(const TError& Error, bool Write) {
    const std::string Refused = Write ? "Нет прав на запись карты: " : "Нет прав на чтение карты: ";
    if (Error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed")) {
        SetErrorWithText(Refused + "запрос пароля отменён");
    } else if (Error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain") && NoQuestions) {
        SetErrorWithText(Refused + "нужен пароль, а окно спрашивает его только при выборе карты "
                                   "(выберите карту в списке ещё раз)");
    } else if (Error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain")) {
        SetErrorWithText(Refused + "нужен пароль, но нет агента polkit, который его спросит "
                                   "(его запускает сеанс рабочего стола)");
    } else if (Error.Is("org.freedesktop.UDisks2.Error.NotAuthorized")) {
        SetErrorWithText(Refused + "polkit не разрешает (" + Error.Message() + ")");
    } else if (Error.Is(SD_BUS_ERROR_NO_REPLY) || Error.Is(SD_BUS_ERROR_TIMEOUT)) {
        SetErrorWithText(Refused + "нет ответа на запрос пароля");
    } else if (const int Code = OpenErrnoOf(Error.Message())) {
        errno = Code;
    } else {
        SetErrorWithText("udisks2 не открыл карту: " + Error.Message());
    }
}

// One open call; Unknown is set when the daemon has no such method.
int CallOpen(sd_bus* Bus, const std::string& Object, const char* Method, bool Read, bool Write, TError& Error) {
    TReply Call;
    if (sd_bus_message_new_method_call(Bus, &Call.M, Service, Object.c_str(), BlockInterface, Method) < 0) return -1;
    sd_bus_message_set_allow_interactive_authorization(Call.M, NoQuestions ? 0 : 1);
    int r;
    if (std::strcmp(Method, "OpenDevice") == 0) {
        const char* Mode = Read && Write ? "rw" : Write ? "w" : "r";
        r = sd_bus_message_append(Call.M, "s", Mode);
        if (r >= 0)
            r = sd_bus_message_append(Call.M, "a{sv}", 2, "flags", "i", Write ? O_EXCL : 0, "auth.no_user_interaction",
                                      "b", NoQuestions);
    } else {
        r = sd_bus_message_append(Call.M, "a{sv}", 1, "auth.no_user_interaction", "b", NoQuestions);
    }
    if (r < 0) return -1;
    TReply Reply;
    if (sd_bus_call(Bus, Call.M, CallTimeoutUsec, &Error.E, &Reply.M) < 0) return -1;
    int Fd = -1;
    if (sd_bus_message_read(Reply.M, "h", &Fd) < 0 || Fd < 0) return -1;
    return fcntl(Fd, F_DUPFD_CLOEXEC, 3); // the reply owns its descriptor
}

} // namespace

TOpenAnswer OpenBlockDevice(const std::string& Node, bool Read, bool Write) {
    const int Saved = errno;
    TOpenAnswer Answer;
    TBus Bus;
    TError Error;
    const std::string Object = Bus.Bus ? ResolveObject(Bus.Bus, Node, Error) : "";
    if (Object.empty()) {
        errno = Saved;
        return Answer;
    }
    Answer.Answered = true;
    Answer.Fd = CallOpen(Bus.Bus, Object, "OpenDevice", Read, Write, Error);
    if (Answer.Fd < 0 && Error.Is(SD_BUS_ERROR_UNKNOWN_METHOD)) {
        // Daemons before 2.7.3: whole-device backup and restore opens.
        sd_bus_error_free(&Error.E);
        Answer.Fd = CallOpen(Bus.Bus, Object, Write ? "OpenForRestore" : "OpenForBackup", Read, Write, Error);
    }
    if (Answer.Fd < 0 && Error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain") && !NoQuestions &&
        AgentStarter && AgentStarter()) {
        sd_bus_error_free(&Error.E);
        Answer.Fd = CallOpen(Bus.Bus, Object, "OpenDevice", Read, Write, Error);
    }
    if (Answer.Fd >= 0) return Answer;
    if (DaemonAbsent(Error)) {
        Answer.Answered = false;
        errno = Saved;
    } else if (sd_bus_error_is_set(&Error.E)) {
        ReportRefusal(Error, Write);
    } else {
        errno = Saved;
    }
    return Answer;
}

std::string BlockObjectOf(const std::string& Node) {
    TBus Bus;
    TError Error;
    return Bus.Bus ? ResolveObject(Bus.Bus, Node, Error) : "";
}

void SetAgentStarter(std::function<bool()> Starter) { AgentStarter = std::move(Starter); }

void NoQuestionsOnThisThread() { NoQuestions = true; }

std::vector<int> RemovableDrives(const std::vector<std::string>& Nodes) {
    std::vector<int> Answers(Nodes.size(), -1);
    if (Nodes.empty() || !DaemonRunning()) return Answers; // never start the daemon for a list
    TBus Bus;
    if (!Bus.Bus) return Answers;
    for (size_t i = 0; i < Nodes.size(); ++i) {
        TError Error;
        const std::string Object = ResolveObject(Bus.Bus, Nodes[i], Error);
        if (Object.empty()) continue;
        char* Drive = nullptr;
        if (sd_bus_get_property_string(Bus.Bus, Service, Object.c_str(), BlockInterface, "Drive", &Error.E, &Drive) < 0)
            continue;
        const std::string DrivePath = Drive;
        std::free(Drive);
        if (DrivePath.empty() || DrivePath == "/") continue;
        int Removable = 0, MediaRemovable = 0;
        char* ConnectionBus = nullptr;
        const char* DriveInterface = "org.freedesktop.UDisks2.Drive";
        if (sd_bus_get_property_trivial(Bus.Bus, Service, DrivePath.c_str(), DriveInterface, "Removable", &Error.E, 'b',
                                        &Removable) < 0 ||
            sd_bus_get_property_trivial(Bus.Bus, Service, DrivePath.c_str(), DriveInterface, "MediaRemovable", &Error.E,
                                        'b', &MediaRemovable) < 0 ||
            sd_bus_get_property_string(Bus.Bus, Service, DrivePath.c_str(), DriveInterface, "ConnectionBus", &Error.E,
                                       &ConnectionBus) < 0)
            continue;
        const std::string Connection = ConnectionBus;
        std::free(ConnectionBus);
        // udisks2 calls every drive on a hotpluggable bus removable, a USB hard
        // disk too; there the media flag tells a card reader or a stick from it.
        const bool Hotpluggable = Connection == "usb" || Connection == "ieee1394";
        Answers[i] = (MediaRemovable || (Removable && !Hotpluggable)) ? 1 : 0;
    }
    return Answers;
}

bool DaemonRunning() {
    TBus Bus;
    if (!Bus.Bus) return false;
    TError Error;
    TReply Reply;
    int Has = 0;
    return sd_bus_call_method(Bus.Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "NameHasOwner", &Error.E, &Reply.M, "s", Service) >= 0 &&
           sd_bus_message_read(Reply.M, "b", &Has) >= 0 && Has != 0;
}

} // namespace zorsd::udisks
