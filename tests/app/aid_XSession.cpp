/*
 * Gives GUI tests a throwaway X display. Start checks that the X tools are on PATH, makes a
 * temporary folder, spawns Xvfb and reads the display number it reports through a pipe, then
 * exports DISPLAY. It then spawns openbox, waits for its start-up command to create a flag file,
 * and selects Qt's xcb platform. The constructor calls Stop when Start fails, and the destructor
 * calls Stop too. Stop ends both processes and removes the folder. RunTool spawns a command and
 * reports whether it exited with status 0.
 */
#include "tests/app/aid_XSession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp hands this to each child as its environment, so children see DISPLAY and the other
// variables Start sets.
extern char** environ;

namespace zorsd::testaid {

namespace {

// Tests each PATH entry as Folder/Program for execute permission and skips empty entries. With no
// PATH set, it searches /usr/bin and /bin.
bool OnPath(const std::string& Program) {
    const char* Path = std::getenv("PATH");
    std::string Rest = Path ? Path : "/usr/bin:/bin";
    // The test From <= size, with From = To + 1, gives the entry after the last colon its turn:
    // "/a:/b" tests "/a", then "/b", and ends with From = 6.
    for (size_t From = 0; From <= Rest.size();) {
        size_t To = Rest.find(':', From);
        if (To == std::string::npos) To = Rest.size();
        const std::string Folder = Rest.substr(From, To - From);
        if (!Folder.empty() && ::access((Folder + "/" + Program).c_str(), X_OK) == 0) return true;
        From = To + 1;
    }
    return false;
}

pid_t Spawn(const std::vector<std::string>& Arguments, const posix_spawn_file_actions_t* Actions = nullptr) {
    std::vector<char*> Argv;
    for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    pid_t Pid = -1;
    // posix_spawnp returns an error number rather than setting errno, and any failure is reported
    // as PID -1.
    if (posix_spawnp(&Pid, Argv[0], Actions, nullptr, Argv.data(), environ) != 0) return -1;
    return Pid;
}

// Sends SIGTERM first and polls up to 100 times, 20 ms apart (about 2 s), before SIGKILL and a
// blocking wait, so the child is reaped either way. Setting the PID to -1 keeps a later Stop from
// signalling it again.
void EndProcess(pid_t& Pid) {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    int Status = 0;
    for (int I = 0; I < 100; ++I) {
        if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
            Pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, &Status, 0);
    Pid = -1;
}

} // namespace

bool RunTool(const std::vector<std::string>& Arguments) {
    const pid_t Pid = Spawn(Arguments);
    if (Pid <= 0) return false;
    int Status = 0;
    // The wait is retried when a signal interrupts it. A failed spawn or a death by signal returns
    // false.
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

TXSession::TXSession() {
    if (!Start()) Stop();
}

TXSession::~TXSession() { Stop(); }

bool TXSession::Start() {
    for (const char* Tool : {"Xvfb", "openbox", "xdotool", "xset", "xwininfo", "xprop"}) {
        if (!OnPath(Tool)) {
            FWhy =
                std::string(Tool) + " is not installed (packages xvfb, openbox, xdotool, x11-xserver-utils, x11-utils)";
            return false;
        }
    }
    char Template[] = "/tmp/zorsd-x-XXXXXX";
    if (!::mkdtemp(Template)) {
        FWhy = "no temporary folder for the X session";
        return false;
    }
    FFolder = Template;

    // The server picks a free display and writes its number once it accepts clients.
    int Ready[2];
    if (::pipe(Ready) != 0) {
        FWhy = "no pipe for the X server";
        return false;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child gets the pipe's write end as descriptor 3, the one -displayfd 3 names, and does
    // not inherit the read end.
    posix_spawn_file_actions_addclose(&Actions, Ready[0]);
    posix_spawn_file_actions_adddup2(&Actions, Ready[1], 3);
    FServer = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, &Actions);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Ready[1]);
    std::string Number;
    pollfd Wait{Ready[0], POLLIN, 0};
    // Reads one byte at a time up to the newline. Thirty seconds of silence, end of file or a
    // failed spawn all leave Number empty.
    while (FServer > 0 && ::poll(&Wait, 1, 30000) > 0) {
        char C;
        if (::read(Ready[0], &C, 1) != 1 || C == '\n') break;
        Number += C;
    }
    ::close(Ready[0]);
    if (Number.empty()) {
        FWhy = "Xvfb did not start";
        return false;
    }
    FDisplay = ":" + Number;
    ::setenv("DISPLAY", FDisplay.c_str(), 1);

    // The manager says it is ready by running its start-up command.
    const std::string Flag = FFolder + "/manager-ready";
    ::setenv("XDG_CACHE_HOME", FFolder.c_str(), 1);
    // The flag file appears only when openbox runs its start-up command, so its presence means the
    // manager is up. The wait below allows 1500 × 20 ms, about 30 s, and XDG_CACHE_HOME keeps
    // openbox's cache inside the temporary folder.
    FManager = Spawn({"openbox", "--sm-disable", "--startup", "touch " + Flag});
    for (int I = 0; I < 1500 && FManager > 0 && !std::filesystem::exists(Flag); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!std::filesystem::exists(Flag)) {
        FWhy = "openbox did not start";
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

void TXSession::Stop() {
    EndProcess(FManager);
    EndProcess(FServer);
    // The folder is removed only when mkdtemp succeeded, and the error is discarded so that Stop
    // never throws from the destructor.
    if (!FFolder.empty()) {
        std::error_code Ignored;
        std::filesystem::remove_all(FFolder, Ignored);
    }
}

} // namespace zorsd::testaid
